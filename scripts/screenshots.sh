#!/usr/bin/env bash
# Refreshes the pictures of the user's guide (docs/guide/shots/*.png) from the running
# program: builds the screenshot walker, runs it on the simulated device under Xvfb and
# writes one PNG per window and panel. Run it after changing what a window looks like,
# look at the pictures, and commit them with the change; the next build remakes the
# guide from them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
# A build of its own without the documents: they show these pictures, so they cannot be
# made before the pictures exist.
build="$root/build-shots"
cmake -S "$root" -B "$build" -DVQM_BUILD_DOCS=OFF > /dev/null
cmake --build "$build" -j"$(nproc)" --target screenshots
out="$root/docs/guide/shots"
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tools/screenshots/screenshots" "$root/data" "$out"
# The main window and one panel again at scale factor 2, as a high-resolution screen shows
# them (pictures of twice the size, named @2x).
large="$(mktemp -d)"
trap 'rm -rf "$large"' EXIT
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x2048x24" \
  "$build/tools/screenshots/screenshots" "$root/data" "$large"
for name in main-window panel-bass-management; do
  cp "$large/$name.png" "$out/$name@2x.png"
done
echo "Pictures are in $out; look at them before committing."
