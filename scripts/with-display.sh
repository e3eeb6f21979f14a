#!/usr/bin/env bash
# Runs a command with an X display of its own: an Xvfb server that picks a free display number itself, so
# that servers started at the same moment never race for one (as `xvfb-run -a` can), ended with the command.
# The server never resets when its last client leaves: a window that connected during such a reset (the next
# suite's host, right after the last one ended) was left unanswered for good.
set -uo pipefail
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
# The server and its folder go with this script, however it ends.
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
if ! read -r -t 120 num <"$dir/display"; then
  echo "with-display: Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$num" "$@"
