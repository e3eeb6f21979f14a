#!/usr/bin/env bash
# Bytes between the page and the desktop host (save_file, read_file, PNG metadata) beside plain file
# operations, in the real host; prints the medians and the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" node bench/host_bytes_bench.mjs
fi
node bench/host_bytes_bench.mjs
