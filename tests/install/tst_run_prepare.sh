#!/usr/bin/env bash
# scripts/run.sh --prepare on the configured build tree: the working directory gets the
# data files and the documents, the documents are built, a file edited there is kept.
#   tst_run_prepare.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1"
build="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}

# cmake as the script calls it, recorded, then the real one.
real_cmake="$(command -v cmake)"
mkdir -p "$scratch/bin"
cat > "$scratch/bin/cmake" <<WRAPPER
#!/bin/sh
printf '%s\n' "\$*" >> "$scratch/cmake-calls"
exec "$real_cmake" "\$@"
WRAPPER
chmod +x "$scratch/bin/cmake"

run="$scratch/run dir"
prepare() {
  PATH="$scratch/bin:$PATH" VQM7740_BUILD_DIR="$build" VQM7740_RUN_DIR="$run" \
    bash "$source_dir/scripts/run.sh" --prepare
}
out="$(prepare)"
check "--prepare prints the working directory last" test "$(tail -n 1 <<< "$out")" = "$run"
check "the documents are built" grep -q -- "--target docs" "$scratch/cmake-calls"
for pdf in VQM7740GUI_OI.PDF VQM7740EQ.PDF VQM7740DRC.PDF VQM7740Loudness.PDF; do
  check "$pdf is in the working directory" cmp -s "$build/docs/$pdf" "$run/$pdf"
done
for f in VQM7740.addr VQM7740Init.cfg VQM7740BassMan8Ch.jpg JAZZ48.EQ774X; do
  check "$f is in the working directory" cmp -s "$source_dir/data/$f" "$run/$f"
done

echo "! mine" >> "$run/VQM7740Init.cfg"
cp "$run/VQM7740Init.cfg" "$scratch/edited"
prepare > /dev/null
check "a file edited in the working directory is kept" cmp -s "$scratch/edited" "$run/VQM7740Init.cfg"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
