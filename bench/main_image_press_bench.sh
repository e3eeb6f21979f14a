#!/usr/bin/env bash
# A press of 18 directions × 5 sizes until all are submitted, as a ratio to 90 concurrent bare submissions.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d /tmp/ambermoor-main-image-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
# antd's modules start with "use client", which means nothing to node: no warning for each of them.
npx rolldown bench/main_image_press_bench.mjs --file "$work/main_image_press_bench.mjs" --platform node --format esm \
  --tsconfig tsconfig.json --no-codeSplitting --no-checks.moduleLevelDirective >/dev/null
echo "== main-image studio press: 18 × 5 tasks beside 90 bare submissions"
node "$work/main_image_press_bench.mjs" "${RUNS:-30}"
