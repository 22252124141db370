#!/usr/bin/env bash
# The AppStream metadata as software centres read it: appstreamcli finds nothing to
# report (offline: the screenshots are not fetched), it launches the desktop entry of its
# own id, names the project's version, and shows pictures the user's guide has.
#   tst_appstream.sh METAINFO SOURCE_DIR VERSION
set -euo pipefail
metainfo="$1"
source="$2"
version="$3"
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}

appstreamcli validate --no-net --explain "$metainfo" && valid=0 || valid=$?
check "appstreamcli validate --no-net passes" test "$valid" -eq 0

tag() { sed -n "s|.*<$1[^>]*>\\([^<]*\\)</$1>.*|\\1|p" "$metainfo"; }
id="$(tag id)"
check "the file is named after its id ($id)" test "$(basename "$metainfo")" = "$id.metainfo.xml"
check "it launches the desktop entry of its id" test "$(tag launchable)" = "$id.desktop"
check "the release is the project's version" \
  grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"/>" "$metainfo"
shots="$(tag image)"
check "it has screenshots" test -n "$shots"
for url in $shots; do
  check "the guide has the picture $(basename "$url")" test -f "$source/docs/guide/shots/$(basename "$url")"
done

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
