#!/usr/bin/env bash
# Twenty inspiration results arriving at once: the time until the set file lists all of them, as a ratio to
# twenty unregistered saves of the same pictures in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== inspiration set: twenty results at once, registered in the set file, beside twenty plain saves"
out="$(mktemp)"
log="$(mktemp)"
trap 'rm -f "$out" "$log"' EXIT
# Quiet when it ran; when it did not, vitest's own account of why.
if ! RUNS="${RUNS:-5}" BENCH_OUT="$out" npx vitest run --config bench/vitest.bench.config.ts \
  bench/inspiration_set_bench.ts --silent >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
cat "$out"
