#!/usr/bin/env bash
# A 20-page inspiration set run at the 1,000th task of a session, as a ratio to the same run at the first task.
# One run takes about a second and single runs vary by a third on a shared machine, so eleven pairs by default.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== inspiration set in a long session: twenty pages at the 1,000th task beside the first"
out="$(mktemp)"
log="$(mktemp)"
trap 'rm -f "$out" "$log"' EXIT
# Quiet when it ran; when it did not, vitest's own account of why.
if ! RUNS="${RUNS:-11}" BENCH_OUT="$out" npx vitest run --config bench/vitest.bench.config.ts \
  bench/inspiration_session_bench.ts --silent >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
cat "$out"
