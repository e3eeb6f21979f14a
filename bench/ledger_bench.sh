#!/usr/bin/env bash
# The task ledger: the cost of one task change at 10, 100, 1,000 and 10,000 tasks in a session, as ratios to
# the 10-task session.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== task ledger: one task change at 10 / 100 / 1,000 / 10,000 tasks (ratios to 10)"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
RUNS="${RUNS:-5}" BENCH_OUT="$out" npx vitest run --config bench/vitest.bench.config.ts \
  bench/ledger_bench.ts --silent >/dev/null 2>&1
cat "$out"
