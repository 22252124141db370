#!/usr/bin/env bash
# The launcher's working directory: installed from the build tree into a scratch prefix,
# then started with a stand-in program that records where and how it was run.
#   tst_launcher.sh BUILD_DIR
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/usr"
cmake --install "$build" --prefix "$prefix" > /dev/null

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}

export HOME="$scratch/home with space"
mkdir -p "$HOME"
work="$HOME/VQM7740"
share="$prefix/share/vqm7740"
launcher="$prefix/bin/vqm7740"

cat > "$scratch/program" <<'PROGRAM'
#!/bin/sh
printf '%s\n' "$PWD" "$@" > "$VQM7740_RECORD"
PROGRAM
chmod +x "$scratch/program"
export VQM7740_PROGRAM="$scratch/program" VQM7740_RECORD="$scratch/record"

# First start: every shipped file lands in ~/VQM7740, the program runs there with the
# arguments given.
check "--prepare prints the working directory" \
  test "$("$launcher" --prepare)" = "$work"
shipped_count=$(find "$share/data" "$share/docs" -maxdepth 1 -type f | wc -l)
for f in "$share"/data/* "$share"/docs/*; do
  [ -f "$f" ] || continue
  cmp -s "$f" "$work/$(basename "$f")" || { echo "not seeded: $f"; failures=$((failures + 1)); }
done
check "the documents are among the files ($shipped_count)" test -f "$work/VQM7740GUI_OI.PDF"
"$launcher" -style fusion
check "the program runs in the working directory with the arguments" \
  test "$(cat "$scratch/record")" = "$(printf '%s\n' "$work" -style fusion)"

# The user edits a shipped file and makes one of their own; the package is upgraded with
# new versions of two files and one new file.
echo "! my defaults" >> "$work/VQM7740Init.cfg"
cp "$work/VQM7740Init.cfg" "$scratch/edited"
echo "my own" > "$work/Mine.cfg"
echo "user's before it shipped" > "$work/Later.cfg"
echo "! upgraded" >> "$share/data/VQM7740Init.cfg"
echo "! upgraded" >> "$share/data/JAZZ48.EQ774X"
echo "shipped later" > "$share/data/Later.cfg"
echo "brand new" > "$share/data/New.cfg"
"$launcher" --prepare > /dev/null
check "an edited shipped file is kept" cmp -s "$work/VQM7740Init.cfg" "$scratch/edited"
check "an unedited shipped file follows the upgrade" \
  cmp -s "$work/JAZZ48.EQ774X" "$share/data/JAZZ48.EQ774X"
check "the user's own file is kept" test "$(cat "$work/Mine.cfg")" = "my own"
check "a user's file is not replaced by a newly shipped one of that name" \
  test "$(cat "$work/Later.cfg")" = "user's before it shipped"
check "a newly shipped file is added" test "$(cat "$work/New.cfg")" = "brand new"

# Once edited after an upgrade, the file is the user's for good.
echo "! mine now" >> "$work/JAZZ48.EQ774X"
cp "$work/JAZZ48.EQ774X" "$scratch/jazz"
echo "! upgraded again" >> "$share/data/JAZZ48.EQ774X"
"$launcher" --prepare > /dev/null
check "a file edited after an upgrade is kept" cmp -s "$work/JAZZ48.EQ774X" "$scratch/jazz"

# A dangling link named like a shipped file is replaced like a missing file; a link to a
# file of the user's stays theirs.
ln -sfn "$scratch/gone" "$work/RAP44.EQ774X"
echo "user's target" > "$scratch/target"
ln -sfn "$scratch/target" "$work/LITEROCK48.EQ774X"
"$launcher" --prepare > /dev/null
check "a dangling link is replaced by the shipped file" \
  bash -c '[ ! -L "$0" ] && cmp -s "$0" "$1"' "$work/RAP44.EQ774X" "$share/data/RAP44.EQ774X"
check "a link to the user's file is kept" test "$(readlink "$work/LITEROCK48.EQ774X")" = "$scratch/target"

# Checksums: one call for the shipped files and one for their copies, however many.
real_sum="$(command -v sha256sum)"
mkdir -p "$scratch/bin"
printf '#!/bin/sh\necho call >> "%s"\nexec "%s" "$@"\n' "$scratch/sum-calls" "$real_sum" \
  > "$scratch/bin/sha256sum"
chmod +x "$scratch/bin/sha256sum"
PATH="$scratch/bin:$PATH" "$launcher" --prepare > /dev/null
check "two checksum calls per start" test "$(wc -l < "$scratch/sum-calls")" -le 2

# Help and version print and do nothing else.
check "--help prints the usage" bash -c '"$0" --help | grep -q "^Usage: vqm7740"' "$launcher"
check "--version prints the version" bash -c '"$0" --version | grep -qx "vqm7740 [0-9][0-9.]*"' "$launcher"
VQM7740_HOME="$scratch/not made" "$launcher" --help > /dev/null
check "--help prepares nothing" test ! -e "$scratch/not made"

# A deleted example comes back; nothing else is written beside the files.
rm "$work/RAP48.EQ774X"
"$launcher" --prepare > /dev/null
check "a deleted shipped file comes back" test -f "$work/RAP48.EQ774X"
check "no temporary files are left" \
  test -z "$(find "$work" -name '*.new.*' -o -name '*vqm7740-new*' -o -name '.vqm7740-prepare*')"

# Failures are told, not hidden.
export VQM7740_PROGRAM="$scratch/missing"
check "a missing program is an error" \
  bash -c '! "$0" 2> "$1" && grep -q "the program is missing" "$1"' "$launcher" "$scratch/err"
export VQM7740_HOME="$scratch/file"
touch "$VQM7740_HOME"
check "an impossible working directory is an error" \
  bash -c '! "$0" --prepare 2> /dev/null' "$launcher"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
