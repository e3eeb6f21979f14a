#!/usr/bin/env bash
# Benchmarks: each bench/*.sh prints its figures as ratios to a baseline measured beside it in the same run.
# Every benchmark runs even when one before it fails; the run fails when any did.
set -uo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target all -j "$(nproc)" || exit 1
cmake --build build -j "$(nproc)" --target bare_webview \
  $(ls bench/*_bench.cpp 2>/dev/null | xargs -r -n1 basename | sed 's/\.cpp$//') || exit 1
failed=()
for b in bench/*.sh; do
  [ -f "$b" ] || continue
  bash "$b" || failed+=("$b")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "[bench] failed: ${failed[*]}"
  exit 1
fi
echo "[bench] all benchmarks ran"
