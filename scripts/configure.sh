#!/usr/bin/env bash
# Configures a build tree with the settings given, and makes sure it holds
# them: the test command and the first run both configure through it.
#
#   scripts/configure.sh BUILD-DIR SOURCE-DIR -DNAME=VALUE... [other cmake arguments]
#
# A tree configured with other compilers is configured afresh: CMake would
# otherwise delete its cache itself when it meets the new compilers and drop
# every -D given with them, and the tree would build with the defaults (a
# test tree without sanitizers, not in unity batches, with precompiled
# headers) with nothing but a CMake warning to tell. After configuring, each
# -DNAME=VALUE given must be what the cache holds, or the script stops
# naming the ones that are not. CMake's own output goes to standard error
# only when it fails.
set -euo pipefail
build="$1"
source_dir="$2"
shift 2
cache="$build/CMakeCache.txt"

# The program a compiler setting names, as a resolved path ("clang++" is
# found on $PATH; links are followed).
resolved() {
  local program="$1"
  [[ "$program" == */* ]] || program="$(command -v "$program" || echo "$program")"
  readlink -f "$program" 2>/dev/null || echo "$program"
}
# The value the cache holds for NAME ("" when it holds none).
cached() {
  sed -n "s/^$1:[A-Z]*=//p" "$cache" 2>/dev/null | head -n 1
}

if [ -f "$cache" ]; then
  for setting in "$@"; do
    case "$setting" in
      -DCMAKE_C_COMPILER=* | -DCMAKE_CXX_COMPILER=*)
        name="${setting#-D}"
        name="${name%%=*}"
        if [ "$(resolved "${setting#*=}")" != "$(resolved "$(cached "$name")")" ]; then
          echo "configure.sh: $build was configured with $(cached "$name") as $name; configuring it afresh with ${setting#*=}" >&2
          rm -rf "$cache" "$build/CMakeFiles"
          break
        fi
        ;;
    esac
  done
fi

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! cmake -S "$source_dir" -B "$build" "$@" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi

wrong=()
for setting in "$@"; do
  [[ "$setting" == -D*=* ]] || continue
  name="${setting#-D}"
  name="${name%%=*}"
  name="${name%%:*}"  # -DNAME:TYPE=VALUE
  want="${setting#*=}"
  have="$(cached "$name")"
  case "$name" in
    CMAKE_C_COMPILER | CMAKE_CXX_COMPILER)
      [ "$(resolved "$want")" = "$(resolved "$have")" ] || wrong+=("$name is $have, not $want") ;;
    *)
      [ "$want" = "$have" ] || wrong+=("$name is \"$have\", not \"$want\"") ;;
  esac
done
if ((${#wrong[@]})); then
  cat "$log" >&2
  echo "configure.sh: $build does not hold the settings it was configured with:" >&2
  printf '  %s\n' "${wrong[@]}" >&2
  echo "Remove $build and run the command again." >&2
  exit 1
fi
