#!/usr/bin/env bash
# The detail-set analysis reader on a cut 60 KB answer, as a ratio to the kit's parseAnalysisJson in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d /tmp/ambermoor-detail-json-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
npx rolldown bench/detail_json_bench.mjs --file "$work/detail_json_bench.mjs" --platform node --format esm >/dev/null
echo "== detail-set analysis reader beside parseAnalysisJson"
node "$work/detail_json_bench.mjs" "${RUNS:-30}"
