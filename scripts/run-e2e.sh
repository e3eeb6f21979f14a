#!/usr/bin/env bash
# End-to-end suites: the interface in Chromium (Playwright) and the real host under Xvfb (WebKitWebDriver).
# Browser suites start their own stand-in on a free port, so several run side by side; suites of the real
# host share the fixed stand-in port, so they run in lanes, each in a network namespace of its own where the
# machine allows one (scripts/desktop-lanes.sh), else one at a time. Both groups run; either failing fails.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
mkdir -p test-artifacts/logs
mapfile -t browser < <(ls ui/e2e/*_browser.test.ts 2>/dev/null)
mapfile -t others < <(ls ui/e2e/*.test.ts 2>/dev/null | grep -v '_browser\.test\.ts$')
if [ "${#browser[@]}" -eq 0 ] && [ "${#others[@]}" -eq 0 ]; then
  echo "[e2e] no end-to-end suites yet"
  exit 0
fi
cores=$(nproc)
workers=$((cores * 3 / 4))
[ "$workers" -lt 3 ] && workers=3
[ "$workers" -gt 8 ] && workers=8
lanes=$((cores / 2))
[ "$lanes" -lt 1 ] && lanes=1
[ "$lanes" -gt 3 ] && lanes=3
rc=0
if [ "${#browser[@]}" -gt 0 ]; then
  E2E_WORKERS=$workers bash scripts/with-display.sh \
    npx vitest run --config vitest.e2e.config.ts "${browser[@]}" || rc=1
fi
if [ "${#others[@]}" -gt 0 ]; then
  bash scripts/desktop-lanes.sh "$lanes" test-artifacts/logs/lanes || rc=1
fi
exit $rc
