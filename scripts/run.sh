#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DBREVANTA_TESTS=OFF -DBREVANTA_BENCH=OFF >/dev/null
cmake --build "$build" --target Brevanta Novaltic BrevantaProgramFiles
exec "$build/bin/Brevanta" "$@"
