#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build-fuzz"
CXX=clang++-14 CC=clang-14 cmake -S "$root" -B "$build" -DVQM_BUILD_GUI=OFF -DVQM_BUILD_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_addressmap fuzz_configfile fuzz_eqtext
for t in addressmap configfile eqtext; do
  work="$build/corpus-$t"
  mkdir -p "$work"
  cp -n "$root/fuzz/corpus/$t/"* "$work/" 2>/dev/null || true
  if [ "$t" = addressmap ]; then cp -n "$root/data/VQM7740.addr" "$work/" || true; fi
  if [ "$t" = configfile ]; then cp -n "$root/data/"*.cfg "$work/" 2>/dev/null || true; fi
  echo "== fuzz_$t for ${seconds}s"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "$work"
done
