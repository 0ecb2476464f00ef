#!/usr/bin/env bash
# Walks the drawing window at random for as long as asked: seeds one after
# another from a chosen one, each walk of a chosen length, each walk on a
# display of its own, up to `jobs` walks side by side. A failing seed prints
# its actions; the run goes on with the next seeds and says which failed.
#   scripts/walk-drawing.sh [minutes=10] [first seed=1000] [steps=200] [jobs=1] [build=build/test]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-10}"
seed="${2:-1000}"
steps="${3:-200}"
jobs="${4:-1}"
build="${5:-$root/build/test}"
binary="$build/tests/drawing_walk_tests"
[ -x "$binary" ] || { echo "no $binary: build the target drawing_walk_tests first" >&2; exit 2; }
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
      --gtest_filter='Seeds/DrawingRandomWalk.*' >"$logs/$seed.log" 2>&1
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
