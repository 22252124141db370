#!/usr/bin/env bash
# Runs a command as a native Wayland client of a private headless Weston compositor:
#   with_weston.sh COMMAND [ARGS...]
# VQM_TEST_PRELOAD, when set, is put in front of LD_PRELOAD for COMMAND only.
# The compositor gets its own runtime directory and socket, so the run neither needs nor
# touches a desktop session; it is stopped when the command ends.
set -euo pipefail

runtime="$(mktemp -d)"
chmod 700 "$runtime"
weston_pid=""
cleanup() {
    if [ -n "$weston_pid" ]; then
        # A compositor that does not end on TERM within 5 s is killed: the run's result is
        # known by then, and waiting on weston's shutdown must not turn it into a hang.
        kill "$weston_pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$weston_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT

socket=vqm-test
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" \
    --idle-time=0 --no-config > "$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && break
    if ! kill -0 "$weston_pid" 2>/dev/null; then
        cat "$runtime/weston.log"
        echo "weston did not start"
        exit 1
    fi
    sleep 0.1
done
[ -S "$runtime/$socket" ] || { cat "$runtime/weston.log"; echo "no Wayland socket"; exit 1; }

# Only Wayland: no X server to fall back on. The headless compositor has no seat, and Qt's
# Wayland text input dereferences the missing seat when a line edit draws its cursor, so
# the tests use Qt's compose input context (desktops always have a seat).
unset DISPLAY
export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
export QT_IM_MODULE=compose
# VQM_TEST_PRELOAD is for the command alone: weston and this shell stay as they are.
if [ -n "${VQM_TEST_PRELOAD:-}" ]; then
    LD_PRELOAD="$VQM_TEST_PRELOAD${LD_PRELOAD:+:$LD_PRELOAD}" "$@"
else
    "$@"
fi
