#!/usr/bin/env bash
# The desktop program's --address and VQM7740_ADDRESS: an address no device can have stops
# it before any window or adapter, with a message and exit status 2; the option wins over
# the variable.
set -u
gui=$1
failures=0
expect() {
    local want_rc=$1 want_text=$2
    shift 2
    local err rc
    err=$(QT_QPA_PLATFORM=offscreen timeout 20 "$@" 2>&1 >/dev/null)
    rc=$?
    if [ "$rc" != "$want_rc" ] || [[ $err != *"$want_text"* ]]; then
        echo "FAIL: '$*' gave $rc '$err', expected $want_rc '$want_text'"
        failures=$((failures + 1))
    fi
}
expect 2 '--address "0x80" is outside the 7-bit device addresses 0x03..0x77' "$gui" --address 0x80
expect 2 'VQM7740_ADDRESS: "two" is not an address' env VQM7740_ADDRESS=two "$gui"
expect 2 '--address needs a value' "$gui" --address
expect 2 '--address "0x02" is outside' env VQM7740_ADDRESS=0x1c "$gui" --address 0x02
exit $((failures > 0))
