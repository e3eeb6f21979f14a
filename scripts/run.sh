#!/usr/bin/env bash
# Starts the desktop client. Without SERVICE_BASE_URL the interface was built against the local stand-in
# service, which is started here too. Without a display the window opens in a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
port="${STAND_IN_PORT:-18600}"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ -z "${SERVICE_BASE_URL:-}" ]; then
  node tests/service/server.mjs --port "$port" &
  pids+=($!)
  echo "[run] stand-in service on http://127.0.0.1:$port (seller: seller / seller123, administrator: admin / admin123)"
fi
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" build/native/ambermoor-client
else
  build/native/ambermoor-client
fi
