#!/usr/bin/env bash
# Builds the tool and starts it in run/, a working directory prepared from data/ and the
# generated documents (the tool reads and writes its files where it is started).
# With no adapter attached it runs on the simulated device; VQM7740_LINK chooses.
#
#   scripts/run.sh [Qt options]   build, prepare run/ and start the tool there
#   scripts/run.sh --prepare      build and prepare run/, print its path, do not start
#
# VQM7740_BUILD_DIR (default build/) and VQM7740_RUN_DIR (default run/) move the two.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VQM7740_BUILD_DIR:-$root/build}"
run="${VQM7740_RUN_DIR:-$root/run}"

bash "$root/scripts/install-deps.sh"
# A configured tree keeps its own build type and options (the build reconfigures it when
# a CMakeLists changes).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$build" -j"$(nproc)" --target vqm7740gui
# The documents are a target only when the build makes them (VQM_BUILD_DOCS). The list is
# read whole before it is searched: grep -q stopping early would kill the build tool with
# SIGPIPE and, under pipefail, fail the check.
targets="$(cmake --build "$build" --target help)"
if grep -Eq '^(\.\.\. )?docs(:|$)' <<< "$targets"; then  # make's list or ninja's
  cmake --build "$build" -j"$(nproc)" --target docs
fi

mkdir -p "$run"
# Shipped files are refreshed when newer; files the user made or edited in run/ stay.
shopt -s nullglob
shipped=("$root"/data/*.* "$build"/docs/*.PDF)
if [ ${#shipped[@]} -gt 0 ]; then cp -u -- "${shipped[@]}" "$run"/; fi

if [ "${1:-}" = "--prepare" ]; then
  echo "$run"
  exit 0
fi
cd "$run"
exec "$build/src/gui/vqm7740gui" "$@"
