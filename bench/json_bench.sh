#!/usr/bin/env bash
# The tolerant readers of model answers on long damaged answers, each as a ratio to JSON.parse in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d /tmp/ambermoor-json-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
npx rolldown bench/json_bench.mjs --file "$work/json_bench.mjs" --platform node --format esm >/dev/null
echo "== tolerant JSON readers beside JSON.parse"
node "$work/json_bench.mjs" "${RUNS:-200}"
