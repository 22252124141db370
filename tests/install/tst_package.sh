#!/usr/bin/env bash
# The Debian package, made by cpack from the built tree: lintian finds nothing, the
# version is the project's everywhere, and the unpacked package starts with a fresh HOME.
#   tst_package.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > cpack.log) ||
  { cat "$scratch/cpack.log"; exit 1; }
deb="$(ls "$scratch"/out/vqm7740_*.deb)"
check "the package file carries the version" test "$(basename "$deb")" = "vqm7740_${version}_$(dpkg --print-architecture).deb"
check "the package version is the project's" test "$(dpkg-deb -f "$deb" Version)" = "$version"

lintian --fail-on error,warning --tag-display-limit 0 "$deb" > "$scratch/lintian.txt" 2>&1 &&
  lintian_status=0 || lintian_status=$?
cat "$scratch/lintian.txt"
check "lintian reports no error and no warning" test "$lintian_status" -eq 0

dpkg-deb --contents "$deb" > "$scratch/contents"
check "no empty directories are shipped" bash -c '
  dirs=$(awk "\$1 ~ /^d/ { print \$6 }" "$0"); files=$(awk "\$1 !~ /^d/ { print \$6 }" "$0")
  for d in $dirs; do printf "%s\n" "$files" | grep -q "^$d" || { echo "empty: $d"; exit 1; }; done' \
  "$scratch/contents"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"

# Software centres: the AppStream metadata and the desktop entry it launches.
metainfo="$(find "$root/usr/share/metainfo" -name '*.metainfo.xml' 2>/dev/null | head -n 1)"
check "the AppStream metadata is installed" test -n "$metainfo"
if [ -n "$metainfo" ]; then
  launchable="$(sed -n 's|.*<launchable type="desktop-id">\([^<]*\)</launchable>.*|\1|p' "$metainfo")"
  check "the desktop entry it launches is installed" test -f "$root/usr/share/applications/$launchable"
  if command -v appstreamcli > /dev/null; then
    check "appstreamcli validates the installed metadata" appstreamcli validate --no-net "$metainfo"
  fi
fi
launcher="$root/usr/bin/vqm7740"
check "vqm7740 --help prints the usage" bash -c '"$0" --help | grep -q "^Usage: vqm7740"' "$launcher"
check "vqm7740 --version" test "$("$launcher" --version)" = "vqm7740 $version"
check "vqm7740ctl --version" test "$("$root/usr/bin/vqm7740ctl" --version)" = "vqm7740ctl $version"
for page in vqm7740 vqm7740ctl; do
  check "the manual page of $page carries the version" \
    bash -c 'zcat "$0" | head -n 1 | grep -q "\"$1 $2\""' \
    "$root/usr/share/man/man1/$page.1.gz" "$page" "$version"
done

# First start as a new user: the working directory is made and filled, the tool runs.
export HOME="$scratch/new user"
mkdir -p "$HOME"
status=0
QT_QPA_PLATFORM=offscreen VQM7740_LINK=sim timeout 5 "$launcher" > "$scratch/start.log" 2>&1 ||
  status=$?
check "the launcher starts the tool (still running after 5 s)" test "$status" -eq 124
check "the guide is in the new working directory" test -f "$HOME/VQM7740/VQM7740GUI_OI.PDF"
check "the address map is in the new working directory" test -f "$HOME/VQM7740/VQM7740.addr"
[ "$status" -eq 124 ] || cat "$scratch/start.log"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
