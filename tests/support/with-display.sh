#!/usr/bin/env bash
# Runs one window-test binary on a virtual display of its own, so window tests
# can run side by side without fighting over the pointer or the focus.
# Xvfb picks a free display number itself (-displayfd), so parallel starts
# never race for one.
set -euo pipefail
fifo_dir="$(mktemp -d)"
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/fd"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$fifo_dir/fd" 2>"$fifo_dir/log" &
xvfb_pid=$!
read -r -t 30 display <"$fifo_dir/fd" || { echo "Xvfb did not start:" >&2; cat "$fifo_dir/log" >&2; exit 1; }
export DISPLAY=":$display"
"$@"
