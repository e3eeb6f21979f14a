#!/usr/bin/env bash
# A 500-photo try-on folder batch on instant tasks, as a ratio to 500 bare sequential submissions.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d /tmp/ambermoor-tryon-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
# antd's modules start with "use client", which means nothing to node: no warning for each of them.
npx rolldown bench/tryon_batch_bench.mjs --file "$work/tryon_batch_bench.mjs" --platform node --format esm \
  --tsconfig tsconfig.json --no-codeSplitting --no-checks.moduleLevelDirective >/dev/null
echo "== try-on folder batch: 500 photos beside 500 bare submissions"
node "$work/tryon_batch_bench.mjs" "${RUNS:-5}"
