#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then every test again (core,
# command line and GUI) under AddressSanitizer and UndefinedBehaviorSanitizer. The
# sanitizer build leaves out the documents, which it does not test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$root/build" -j"$jobs"
(cd "$root/build" && ctest --output-on-failure -j"$jobs")

if [ "${VQM_SKIP_SANITIZERS:-0}" != "1" ]; then
  cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVQM_SANITIZE=ON \
        -DVQM_BUILD_GUI=ON -DVQM_BUILD_DOCS=OFF > /dev/null
  cmake --build "$root/build-asan" -j"$jobs"
  (cd "$root/build-asan" && ctest --output-on-failure -j"$jobs")
fi
