#!/usr/bin/env bash
# The post-process editor's per-pixel colour adjustment on 4096×4096 in Chromium, as a ratio to a bare
# getImageData/putImageData round trip in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d /tmp/ambermoor-adjust-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
npx rolldown ui/drawing/postProcessEditor/postProcessModel.ts --file "$work/adjust.js" --format iife \
  --name PostProcessModel >/dev/null
echo "== post-process adjust beside a canvas round trip"
node bench/adjust_bench.mjs "$work/adjust.js" "${RUNS:-7}"
