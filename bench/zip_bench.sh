#!/usr/bin/env bash
# The results page's ZIP of 30 PNGs of 2 MB, as a ratio to one Blob of the same bytes in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d /tmp/ambermoor-zip-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
npx rolldown bench/zip_bench.mjs --file "$work/zip_bench.mjs" --platform node --format esm --no-codeSplitting >/dev/null
echo "== results ZIP beside one Blob"
node "$work/zip_bench.mjs" "${RUNS:-5}"
