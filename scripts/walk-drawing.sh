#!/usr/bin/env bash
# Walks the drawing window at random for as long as asked (scripts/walk-seeds.sh):
# seeds from a chosen one, each walk of a chosen length, up to `jobs` side by side.
#   scripts/walk-drawing.sh [minutes=10] [first seed=1000] [steps=200] [jobs=1] [build=build/test]
root="$(cd "$(dirname "$0")/.." && pwd)"
exec bash "$root/scripts/walk-seeds.sh" drawing_walk_tests 'Seeds/DrawingRandomWalk.*' "${1:-10}" "${2:-1000}" \
  "${3:-200}" "${4:-1}" "${5:-$root/build/test}"
