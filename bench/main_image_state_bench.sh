#!/usr/bin/env bash
# One change of the main-image studio's state with 90 stored results, as a ratio to the same change with none.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d /tmp/ambermoor-main-image-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
npx rolldown bench/main_image_state_bench.mjs --file "$work/main_image_state_bench.mjs" --platform node --format esm \
  --tsconfig tsconfig.json >/dev/null
echo "== main-image studio state: a change with 90 results beside one with none"
node "$work/main_image_state_bench.mjs" "${RUNS:-200}"
