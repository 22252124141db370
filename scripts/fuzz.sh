#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan, undefined behaviour stops the
# run) and runs each for the given number of seconds on one core, then prints the
# executions per second of every target.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     default: 60 s, every target
set -euo pipefail
seconds="${1:-60}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build-fuzz"
CXX=clang++-14 CC=clang-14 cmake -S "$root" -B "$build" -DVQM_BUILD_GUI=OFF -DVQM_BUILD_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(addressmap configfile eqtext filereading configdiff conversions defaults cli measurement mapreads render)
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# Seeds: the committed corpora plus the shipped files each target reads.
seed() {
  local t=$1 work=$2
  cp -n "$root/fuzz/corpus/$t/"* "$work/" 2>/dev/null || true
  case $t in
    addressmap | mapreads)
      cp -n "$root/fuzz/corpus/addressmap/"* "$root/data/VQM7740.addr" "$work/" 2>/dev/null || true ;;
    configfile | filereading)
      cp -n "$root/fuzz/corpus/configfile/"* "$root/data/"*.cfg "$root/data/"*.EQ774X \
        "$root/data/"*.DRC774x "$root/data/"*.LD774x "$work/" 2>/dev/null || true ;;
    eqtext)
      cp -n "$root/tests/fixtures/eqtext/"* "$work/" 2>/dev/null || true ;;
    measurement)
      # The first byte of an input chooses the smoothing: 24 is 1/24 octave.
      for f in "$root/tests/fixtures/measurement/"*; do
        { printf '\x18'; cat "$f"; } > "$work/$(basename "$f")"
      done ;;
    configdiff)
      { cat "$root/data/VQM7740BassManOne.cfg"; printf '\0'; cat "$root/data/VQM7740BassManTwo.cfg"; } \
        > "$work/bassman-one-two" ;;
    defaults)
      { cat "$root/fuzz/corpus/addressmap/small.addr"; printf '\0'; cat "$root/data/VQM7740BassManOne.cfg"; } \
        > "$work/small-map-bassman" ;;
  esac
}

summary=()
for t in "${targets[@]}"; do
  work="$build/corpus-$t"
  mkdir -p "$work"
  seed "$t" "$work"
  # The shipped address map (about 11 KB) must fit; map and defaults together need more.
  max_len=16384
  [ "$t" = defaults ] && max_len=32768
  echo "== fuzz_$t for ${seconds}s"
  log="$build/fuzz_$t.log"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
      -artifact_prefix="$build/crash-$t-" "$work" 2>&1 | tee "$log" | grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|SUMMARY" || true
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  summary+=("$(printf '%-20s %8s exec/s %10s runs' "fuzz_$t" "${rate:-?}" "${runs:-?}")")
done
echo
echo "== executions per second (one core, ASan + UBSan, ${seconds}s each)"
printf '%s\n' "${summary[@]}"
