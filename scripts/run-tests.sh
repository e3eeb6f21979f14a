#!/usr/bin/env bash
# Every test of `make test`, in phases run side by side: the build (interface, then host), the static checks
# (types, lint), the unit suites, the browser suites (Chromium, each suite on its own stand-in port) and, once
# the host is built, the window group (native tests, then the desktop-host suites one at a time, since they
# share the fixed stand-in port and one X display). Each group writes its log to test-artifacts/logs/ and the
# log is shown when the group ends. Prints each phase's time at the end; fails when any phase failed.
set -uo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"
BUILD_DIR="${BUILD_DIR:-build}"
export STAND_IN_PORT="${STAND_IN_PORT:-18600}"
logs=test-artifacts/logs
mkdir -p "$logs"
start=$(date +%s)
times=()
failed=()

# Runs a phase in the background, timing it: phase NAME COMMAND...
declare -A began pid_of
phase() {
  local name=$1
  shift
  began[$name]=$(date +%s)
  rm -f "$logs/$name.end"
  # The phase notes when it ended: the phases are waited for in a fixed order, not as they end.
  (
    "$@" >"$logs/$name.log" 2>&1
    rc=$?
    date +%s >"$logs/$name.end"
    exit $rc
  ) &
  pid_of[$name]=$!
}
# Waits for a phase, shows its log and records its time and outcome.
finish() {
  local name=$1 rc=0
  wait "${pid_of[$name]}" || rc=$?
  local took=$(($(cat "$logs/$name.end" 2>/dev/null || date +%s) - began[$name]))
  echo "===== $name ($took s, exit $rc) ====="
  cat "$logs/$name.log"
  times+=("$(printf '%-10s %5d s  %s' "$name" "$took" "$([ $rc -eq 0 ] && echo ok || echo FAILED)")")
  [ $rc -eq 0 ] || failed+=("$name")
}

bash scripts/install-deps.sh || exit 1

# Workers per group: half the cores to the unit suites, three eighths to the browser suites (the longest
# group, alone once the others are done), at least one each.
unit_workers=$((JOBS / 2))
[ "$unit_workers" -lt 1 ] && unit_workers=1
browser_workers=$((JOBS * 3 / 8))
[ "$browser_workers" -lt 1 ] && browser_workers=1
[ "$browser_workers" -gt 4 ] && browser_workers=4

build() {
  npx vite build &&
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$BUILD_DIR" -j "$JOBS"
}
checks() {
  npx tsc --noEmit -p tsconfig.json &&
    git ls-files "native/*.cpp" "native/*.h" "bench/*.cpp" "bench/*.c" | xargs clang-format --dry-run --Werror &&
    npx eslint ui tests &&
    npx prettier --check ui tests
}
unit() {
  npx vitest run --maxWorkers="$unit_workers"
}
browser() {
  mapfile -t suites < <(ls ui/e2e/*_browser.test.ts)
  # Each browser suite serves its interface from a stand-in of its own; the fixed stand-in address that the
  # build bakes in (the task websocket's) belongs to the window group running beside it, so the browser
  # group's build names a closed port instead and its pages never reach the other group's stand-in.
  STAND_IN_PORT=1 E2E_WORKERS=$browser_workers xvfb-run -a -s "-screen 0 1600x1000x24" \
    npx vitest run --config vitest.e2e.config.ts "${suites[@]}"
}
window() {
  local rc=0
  (cd "$BUILD_DIR" && xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j "$JOBS") || rc=1
  mapfile -t suites < <(ls ui/e2e/*.test.ts | grep -v '_browser\.test\.ts$')
  E2E_BROWSER_BUNDLE=0 xvfb-run -a -s "-screen 0 1600x1000x24" \
    npx vitest run --config vitest.e2e.config.ts "${suites[@]}" || rc=1
  return $rc
}

# The unit and browser suites need no host build (the browser suites build the interface once for their
# run): they start at once beside the build; the window group waits for the host.
phase build build
phase checks checks
phase unit unit
phase browser browser
finish build
if [[ " ${failed[*]} " != *" build "* ]]; then
  phase window window
  finish window
fi
finish browser
finish unit
finish checks

echo "===== phase times (JOBS=$JOBS, $(nproc) cores usable) ====="
printf '%s\n' "${times[@]}"
printf '%-10s %5d s\n' total "$(($(date +%s) - start))"
# End-to-end cases that passed only when run again.
retried=$(grep -ah '(retry x' "$logs"/*.log | sed 's/\x1b\[[0-9;]*m//g' | sort -u)
[ -z "$retried" ] || printf '===== passed on a second run =====\n%s\n' "$retried"
if [ ${#failed[@]} -gt 0 ]; then
  # The failing cases again, last, where a shortened log still shows them.
  for name in "${failed[@]}"; do
    echo "===== what failed in $name ====="
    sed 's/\x1b\[[0-9;]*m//g' "$logs/$name.log" |
      grep -aE '^ *(FAIL |×|✗)|[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess)|error TS[0-9]+|^ *[0-9]+:[0-9]+ +error ' |
      sort -u | head -40
    # Under each failing vitest case, the first lines of its error (the message and where it was raised).
    sed 's/\x1b\[[0-9;]*m//g' "$logs/$name.log" |
      awk '/^ FAIL / { n = 10; print; next } n > 0 && /^⎯/ { n = 0 } n > 0 && NF { print "    " $0; n-- }' |
      head -120
  done
  echo "failed: ${failed[*]}"
  exit 1
fi
