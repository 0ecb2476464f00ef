#!/usr/bin/env bash
# Walks a project's open tables at random for as long as asked
# (scripts/walk-seeds.sh): seeds from a chosen one, each walk of a chosen
# length, up to `jobs` side by side. BREVANTA_WALK_KNOWN=1 takes the actions
# of faults still open too.
#   scripts/walk-tables.sh [minutes=10] [first seed=1000] [steps=40] [jobs=1] [build=build/test]
root="$(cd "$(dirname "$0")/.." && pwd)"
exec bash "$root/scripts/walk-seeds.sh" tables_walk_tests 'Seeds/TablesRandomWalk.*' "${1:-10}" "${2:-1000}" \
  "${3:-40}" "${4:-1}" "${5:-$root/build/test}"
