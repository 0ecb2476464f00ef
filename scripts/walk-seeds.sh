#!/usr/bin/env bash
# Runs a random walk test binary for as long as asked: seeds one after
# another from a chosen one, each walk of a chosen length, each walk on a
# display of its own, up to `jobs` walks side by side. A failing seed
# prints its actions; the run goes on with the next seeds and says which
# failed. scripts/walk-drawing.sh and scripts/walk-tables.sh name the binary.
#   scripts/walk-seeds.sh binary filter minutes first-seed steps jobs build
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="$1"
filter="$2"
minutes="$3"
seed="$4"
steps="$5"
jobs="$6"
build="$7"
binary="$build/tests/$name"
[ -x "$binary" ] || { echo "no $binary: build the target $name first" >&2; exit 2; }
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export BREVANTA_WALK_STEPS="$steps"
logs="$(mktemp -d)"
end=$((SECONDS + minutes * 60))
first="$seed"
while ((SECONDS < end)); do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  (
    BREVANTA_WALK_SEEDS="$seed:1" "$root/tests/support/with-display.sh" "$binary" \
      --gtest_filter="$filter" >"$logs/$seed.log" 2>&1
    echo $? >"$logs/$seed.rc"
  ) &
  seed=$((seed + 1))
done
wait
walked=$(cat "$logs"/*.log | grep -o 'walked seed [0-9]*: [0-9]* actions' | awk '{s+=$4} END {print s+0}')
failed=()
for ((s = first; s < seed; ++s)); do
  [ "$(cat "$logs/$s.rc" 2>/dev/null)" = 0 ] || failed+=("$s")
done
echo "walked $walked actions over seeds $first to $((seed - 1)); logs in $logs"
if ((${#failed[@]})); then
  echo "failed seeds: ${failed[*]}"
  exit 1
fi
