#!/usr/bin/env bash
# The udev rule opens exactly the adapters the user's guide lists, keeps the broad rule
# as a commented alternative, and every active line is a rule udev can read.
#   tst_udev_rule.sh SOURCE_DIR
set -euo pipefail
rule="$1/packaging/60-vqm7740-i2c.rules"
guide="$1/docs/guide/VQM7740GUI_OI.md"
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}

in_rule="$(grep -v '^#' "$rule" | grep -o 'ATTRS{idVendor}=="[0-9a-f]*", ATTRS{idProduct}=="[0-9a-f]*"' |
  sed 's/ATTRS{idVendor}=="\(.*\)", ATTRS{idProduct}=="\(.*\)"/\1:\2/' | sort)"
in_guide="$(sed -n '/^### 3.3 /,/^### 3.4 /p' "$guide" | grep '^| ' |
  grep -o '`[0-9a-f]\{4\}:[0-9a-f]\{4\}`' | tr -d '`' | sort)"
check "the rule names adapters" test -n "$in_rule"
check "the guide lists the adapters of the rule" test "$in_rule" = "$in_guide"
check "the broad rule is there, commented out" grep -qx '#SUBSYSTEMS=="usb", GOTO="vqm7740_adapter"' "$rule"
check "no active rule matches every USB device" \
  bash -c '! grep -v "^#" "$0" | grep -q "SUBSYSTEMS==\"usb\""' "$rule"
check "every GOTO has its LABEL" bash -c '
  for l in $(grep -v "^#" "$0" | grep -o "GOTO=\"[a-z0-9_]*\"" | sort -u | cut -d\" -f2); do
    grep -qx "LABEL=\"$l\"" "$0" || exit 1
  done' "$rule"
check "access goes to the group i2c and the seat" \
  grep -qx 'GROUP="i2c", MODE="0660", TAG+="uaccess"' "$rule"
# Each active line: comma-separated KEY op "value" pairs, as udev reads them.
check "every active line is well-formed" bash -c '
  grep -v "^#" "$0" | grep -v "^$" |
    grep -vxE "([A-Z_]+(\{[A-Za-z_]+\})?(==|!=|=|\+=)\"[^\"]*\")(, ?[A-Z_]+(\{[A-Za-z_]+\})?(==|!=|=|\+=)\"[^\"]*\")*" |
    { ! grep -q .; }' "$rule"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
