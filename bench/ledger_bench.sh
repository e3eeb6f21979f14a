#!/usr/bin/env bash
# The task ledger: the cost of one task change at 10, 100, 1,000 and 10,000 tasks in a session, as ratios to
# the 10-task session.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== task ledger: one task change at 10 / 100 / 1,000 / 10,000 tasks (ratios to 10)"
out="$(mktemp)"
log="$(mktemp)"
trap 'rm -f "$out" "$log"' EXIT
# Quiet when it ran; when it did not, vitest's own account of why.
if ! RUNS="${RUNS:-5}" BENCH_OUT="$out" npx vitest run --config bench/vitest.bench.config.ts \
  bench/ledger_bench.ts --silent >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
cat "$out"
