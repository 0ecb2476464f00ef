#!/usr/bin/env bash
# Builds the fuzz harnesses of the readers of outside files and runs them.
#
#   bash scripts/fuzz.sh <harness|all> [seconds]      (default 60 s each)
#
# Harnesses: workbook, library, ini, update_archive, cad (tests/fuzz/). With
# clang the harness is built with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (in build/fuzz) and fuzzes for the given time,
# starting from tests/fuzz/corpus/<harness>/; the inputs it finds go to
# build/fuzz/corpus/<harness>/, a crashing input to build/fuzz/crashes/.
# Without clang it can only replay the corpus once through the plain driver
# (built with the sanitizers in build/fuzz-plain).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
all=(workbook library ini update_archive cad)
which="${1:-}"
seconds="${2:-60}"
if [[ -z "$which" || ( "$which" != all && ! " ${all[*]} " =~ " $which " ) ]]; then
  echo "usage: $0 <${all[*]// /|}|all> [seconds]" >&2
  exit 2
fi
[[ "$which" == all ]] && harnesses=("${all[@]}") || harnesses=("$which")

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan-fuzz.supp:print_suppressions=0"
if command -v clang++ >/dev/null && command -v clang >/dev/null; then
  build="$root/build/fuzz"
  bash "$root/scripts/configure.sh" "$build" "$root" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
        -DBREVANTA_FUZZ=ON -DBREVANTA_TESTS=OFF -DBREVANTA_BENCH=OFF
  cmake --build "$build" -j2 --target "${harnesses[@]/#/fuzz_}"
  for h in "${harnesses[@]}"; do
    mkdir -p "$build/corpus/$h" "$build/crashes"
    echo "== $h: fuzzing for $seconds s"
    "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$h-" \
        "$build/corpus/$h" "$root/tests/fuzz/corpus/$h"
  done
else
  echo "clang is not installed: replaying the corpus only" >&2
  build="$root/build/fuzz-plain"
  bash "$root/scripts/configure.sh" "$build" "$root" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
        -DBREVANTA_SANITIZE=ON -DBREVANTA_BENCH=OFF
  targets=()
  for h in "${harnesses[@]}"; do targets+=("fuzz_${h}_corpus"); done
  cmake --build "$build" -j2 --target "${targets[@]}"
  for h in "${harnesses[@]}"; do
    "$build/tests/fuzz_${h}_corpus" "$root/tests/fuzz/corpus/$h"
  done
fi
