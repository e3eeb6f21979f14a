#!/usr/bin/env bash
# End-to-end suites: the interface in Chromium (Playwright) and the real host under Xvfb (WebKitWebDriver).
# Browser suites start their own stand-in on a free port, so several run side by side; suites of the real
# host share the fixed port and one window, so they run one at a time. Both groups run; either failing fails.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p test-artifacts
mapfile -t browser < <(ls ui/e2e/*_browser.test.ts 2>/dev/null)
mapfile -t others < <(ls ui/e2e/*.test.ts 2>/dev/null | grep -v '_browser\.test\.ts$')
if [ "${#browser[@]}" -eq 0 ] && [ "${#others[@]}" -eq 0 ]; then
  echo "[e2e] no end-to-end suites yet"
  exit 0
fi
workers=$(( $(nproc) / 2 ))
[ "$workers" -lt 1 ] && workers=1
[ "$workers" -gt 4 ] && workers=4
rc=0
if [ "${#browser[@]}" -gt 0 ]; then
  E2E_WORKERS=$workers xvfb-run -a -s "-screen 0 1600x1000x24" \
    npx vitest run --config vitest.e2e.config.ts "${browser[@]}" || rc=1
fi
if [ "${#others[@]}" -gt 0 ]; then
  E2E_BROWSER_BUNDLE=0 xvfb-run -a -s "-screen 0 1600x1000x24" \
    npx vitest run --config vitest.e2e.config.ts "${others[@]}" || rc=1
fi
exit $rc
