#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
# Built as the test command builds: with clang, in unity batches (a first
# build of some sixty batches where one file an object made over four
# hundred steps), through the compiler cache.
bash "$root/scripts/configure.sh" "$build" "$root" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Release -DBREVANTA_UNITY=ON -DBREVANTA_TESTS=OFF -DBREVANTA_BENCH=OFF
cmake --build "$build" --target Brevanta Novaltic BrevantaProgramFiles
exec "$build/bin/Brevanta" "$@"
