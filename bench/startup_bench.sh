#!/usr/bin/env bash
# Start-up of the desktop host beside a bare web-view window: the medians of both and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target bare_webview >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/ambermoor-startup-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
npx rolldown bench/startup_bench.mjs --file "$work/startup_bench.mjs" --platform node --format esm >/dev/null
echo "== start-up: the host beside a bare web-view window"
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" node "$work/startup_bench.mjs"
else
  node "$work/startup_bench.mjs"
fi
