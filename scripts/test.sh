#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (window tests on virtual
# displays of their own).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/test"
# -O1 with line tables is what the sanitizers need for fast runs and
# readable reports, and compiles much faster than -O2 with full debug data.
# No precompiled headers: a precompiled header holds the absolute paths of
# its checkout, so every object built with it missed the compiler cache in
# another clone (about five minutes of a clean clone's run on eight cores);
# without them a clean clone takes every object from the cache.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
      -DBREVANTA_SANITIZE=ON -DBREVANTA_BENCH=OFF -DBREVANTA_PCH=OFF >/dev/null
# Each source and each header compiles on its own (the build's unity batches
# and precompiled headers cannot hide a missing #include), and no folder
# includes one ranked above it. A failed check fails the run, after the tests
# have run all the same.
checks=0
bash "$root/scripts/check-includes.sh" "$build" || checks=1
python3 "$root/scripts/check-layers.py" "$root" || checks=1
# The drawing window changes its project only through its undo steps.
python3 "$root/scripts/check-commits.py" "$root" || checks=1
cmake --build "$build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# Window tests start a virtual display each (tests/support/with-display.sh).
# They spend about half their time waiting for their display and timers, so
# two tests per core keep the cores busy: on two cores the run takes 160 s
# instead of 260 s.
ctest --output-on-failure -j "$(($(nproc) * 2))" "$@"
if ((checks)); then
  echo "The include, layer or commit check failed (see above)." >&2
  exit 1
fi
