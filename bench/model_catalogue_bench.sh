#!/usr/bin/env bash
# Ten keystrokes in one alias cell of the model catalogue with 500 models, as a ratio to 20 models in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d /tmp/ambermoor-catalogue-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
npx rolldown bench/model_catalogue_bench.mjs --file "$work/model_catalogue_bench.mjs" --platform node --format esm >/dev/null
echo "== model catalogue: alias keystrokes, 500 models beside 20"
node "$work/model_catalogue_bench.mjs" "${RUNS:-50}"
