#!/usr/bin/env bash
# Builds the tool and starts it in run/, a working directory prepared from data/ and the
# generated documents (the tool reads and writes its files where it is started).
# With no adapter attached it runs on the simulated device; VQM7740_LINK chooses.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$root/build" -j"$(nproc)" --target vqm7740gui
if cmake --build "$root/build" --target help | grep -q '^\.\.\. docs'; then
  cmake --build "$root/build" -j"$(nproc)" --target docs
fi

run="$root/run"
mkdir -p "$run"
# Shipped files are refreshed when newer; files the user made or edited in run/ stay.
cp -u "$root"/data/*.* "$run"/ 2>/dev/null || true
if [ -d "$root/build/docs" ]; then cp -u "$root"/build/docs/*.PDF "$run"/ 2>/dev/null || true; fi

cd "$run"
exec "$root/build/src/gui/vqm7740gui" "$@"
