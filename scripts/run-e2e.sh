#!/usr/bin/env bash
# End-to-end suites: the interface in Chromium (Playwright) and the real host under Xvfb (WebKitWebDriver).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p test-artifacts
if ls ui/e2e/*.test.ts >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1600x1000x24" npx vitest run --config vitest.e2e.config.ts
else
  echo "[e2e] no end-to-end suites yet"
fi
