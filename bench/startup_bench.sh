#!/usr/bin/env bash
# Start-up of the desktop host (process start until the embedded page has loaded); prints the median.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" node bench/startup_bench.mjs
fi
node bench/startup_bench.mjs
