#!/usr/bin/env bash
# The program itself in a Wayland session (run through with_weston.sh), with Qt left to
# choose its platform as on a desktop: it connects natively, maps its main window as an xdg
# toplevel with its title and the desktop entry's id as app id (the compositor's dock finds
# the icon by it), and keeps running.
#   wayland_start.sh PROGRAM DATA_DIR APP_ID
set -euo pipefail
program="$1"
data="$2"
app_id="$3"
start="$(mktemp -d)"
trap 'rm -rf "$start"' EXIT
cp -r "$data"/. "$start/"
cd "$start"
status=0
unset QT_QPA_PLATFORM
export XDG_SESSION_TYPE=wayland
WAYLAND_DEBUG=client VQM7740_LINK=sim timeout 5 "$program" > protocol.log 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
    tail -n 40 protocol.log
    echo "FAIL  the program ended (status $status) instead of running"
    exit 1
fi
if ! grep -Eq 'xdg_toplevel@[0-9]+\.set_title\(".*VQM7740.*"\)' protocol.log; then
    grep -E 'xdg_|wl_registry' protocol.log | head -n 40
    echo "FAIL  no xdg toplevel with the program's title"
    exit 1
fi
if ! grep -Fq "set_app_id(\"$app_id\")" protocol.log; then
    grep -E 'set_app_id' protocol.log | head -n 5
    echo "FAIL  the windows do not carry the app id $app_id"
    exit 1
fi
echo "ok    the main window is a native Wayland toplevel of $app_id"
