#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (window tests on virtual
# displays of their own).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Each phase's wall-clock minutes go to standard error as it ends.
phase() { echo "test.sh: $1 done after $((SECONDS / 60)) min $((SECONDS % 60)) s" >&2; }
bash "$root/scripts/setup.sh"
build="$root/build/test"
# -O1 with line tables is what the sanitizers need for fast runs and
# readable reports, and compiles much faster than -O2 with full debug data.
# No precompiled headers: a precompiled header holds the absolute paths of
# its checkout, so every object built with it missed the compiler cache in
# another clone (about five minutes of a clean clone's run on eight cores);
# without them a clean clone takes every object from the cache.
# clang (setup.sh installs it) compiles the sanitized unity batches in two
# thirds of GCC's processor time, and the test sources in half.
# configure.sh configures afresh a tree configured with other compilers
# (where CMake would drop every setting given here and build without
# sanitizers, without unity batches and with precompiled headers) and stops
# when the tree does not hold these settings.
bash "$root/scripts/configure.sh" "$build" "$root" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
      -DBREVANTA_SANITIZE=ON -DBREVANTA_UNITY=ON -DBREVANTA_BENCH=OFF -DBREVANTA_PCH=OFF
# No folder includes one ranked above it, and the drawing window changes
# its project only through its undo steps.
checks=0
python3 "$root/scripts/check-layers.py" "$root" || checks=1
python3 "$root/scripts/check-commits.py" "$root" || checks=1
phase "set-up and configuring"
cmake --build "$build"
phase "build"

# AddressSanitizer keeps the memory the tests free for their next
# allocations instead of handing it back to the system every five seconds:
# handing it back and faulting it in again cost an eighth of the window
# tests' processor time (a third of their time in the kernel went to it),
# and it checks nothing.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_release_to_os_interval_ms=-1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Each source and each header compiles on its own (the build's unity batches
# cannot hide a missing #include; the sources the build has just compiled
# alone, each batch's first, need no second compile). The check runs beside
# the tests at the lowest priority and takes the time the window tests leave
# while they wait for their displays and timers; on two cores the sanitized
# tests keep both busy, and the check runs mostly after them.
nice -n 19 bash "$root/scripts/check-includes.sh" --built "$build" >"$build/check-includes.log" 2>&1 &
check=$!
cd "$build"
# Window tests start a virtual display each (tests/support/with-display.sh).
# They spend about half their time waiting for their display and timers, so
# two tests per core keep the cores busy: on two cores the run takes 160 s
# instead of 260 s.
tests=0
ctest --output-on-failure --output-log "$build/ctest.log" -j "$(($(nproc) * 2))" "$@" || tests=$?
phase "tests"
wait "$check" || checks=1
phase "include check"
cat "$build/check-includes.log"
# A failing window test's output is mostly GTK's layout warnings; the lines
# that say what failed come again last, where a log cut to its end keeps them.
if ((tests)); then
  echo "test.sh: what the failing tests reported:" >&2
  grep -a -E -A6 '^[^ ]+:[0-9]+: Failure$|ERROR: (Address|Leak)Sanitizer|runtime error:' "$build/ctest.log" |
    grep -a -v -E 'Gtk-|^$|^--$' | tail -n 40 >&2 || true
  grep -a -E '^\[  FAILED  \] .*\(|\*\*\*(Failed|Timeout|Exception)' "$build/ctest.log" >&2 || true
fi
if ((checks)); then
  echo "The include, layer or commit check failed (see above)." >&2
  exit 1
fi
exit "$tests"
