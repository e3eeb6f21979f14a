#!/usr/bin/env bash
# Every test of `make test`, in phases run side by side: the build (interface, then the host, then the rest of
# the native build), the static checks (types, lint), the unit suites, the browser suites (Chromium, each suite
# on its own stand-in port; in two groups, the second once the unit suites are done), the desktop-host suites
# (in lanes, each lane in a network namespace of its own, once the whole native build is done:
# scripts/desktop-lanes.sh) and the native tests (once the whole native build is done). Each group writes its log to test-artifacts/logs/ and the log is shown when the group ends.
# Prints each phase's time (wall and processor) at the end; fails when any phase failed.
set -uo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"
BUILD_DIR="${BUILD_DIR:-build}"
export STAND_IN_PORT="${STAND_IN_PORT:-18600}"
logs="$PWD/test-artifacts/logs"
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
    # The processor time of the phase's programs (user and system, the second line of `times`; not in a
    # pipe, whose own process has no children's time).
    times >"$logs/$name.cpu"
    exit $rc
  ) &
  pid_of[$name]=$!
}
# Waits for a phase, shows its log and records its time and outcome.
finish() {
  local name=$1 rc=0
  wait "${pid_of[$name]}" || rc=$?
  # A phase that waited for the build counts from when it started its work.
  [ -e "$logs/$name.start" ] && began[$name]=$(cat "$logs/$name.start")
  local took=$(($(cat "$logs/$name.end" 2>/dev/null || date +%s) - began[$name]))
  local cpu
  cpu=$(awk 'NR == 2 { s = 0; for (i = 1; i <= 2; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } printf "%d", s }' \
    "$logs/$name.cpu" 2>/dev/null)
  echo "===== $name ($took s, exit $rc) ====="
  cat "$logs/$name.log"
  times+=("$(printf '%-10s %5d s  starts %5d s  processor %6s s  %s' "$name" "$took" "$((began[$name] - start))" \
    "${cpu:-?}" "$([ $rc -eq 0 ] && echo ok || echo FAILED)")")
  [ $rc -eq 0 ] || failed+=("$name")
}

bash scripts/install-deps.sh || exit 1

# Whether this machine lets a group run in a network namespace of its own (unshare -n, as root or with the
# right to): then the desktop suites run in lanes (scripts/desktop-lanes.sh) beside the native tests.
if unshare -n true 2>/dev/null && command -v ip >/dev/null; then netns=1; else netns=0; fi

# Workers per group. The unit suites compute: half the cores. The browser suites mostly wait on their pages
# (a suite uses about a third of a core), but their pages time out when the machine is overloaded: three
# eighths of the cores, at least two and at most four. The desktop suites run in one lane unless
# DESKTOP_LANES asks for more (up to three): side by side, beside the other groups, their windows waited past
# their limits on a loaded machine.
unit_workers=$((JOBS / 2))
[ "$unit_workers" -lt 1 ] && unit_workers=1
browser_workers=$((JOBS * 3 / 8))
[ "$browser_workers" -lt 2 ] && browser_workers=2
[ "$browser_workers" -gt 4 ] && browser_workers=4
desktop_lanes=${DESKTOP_LANES:-1}
[ "$desktop_lanes" -lt 1 ] && desktop_lanes=1
[ "$desktop_lanes" -gt 3 ] && desktop_lanes=3

# The build marks what is ready: the host with its test equipment, the whole native build.
marks=(host native)
for m in "${marks[@]}"; do rm -f "$logs/$m.ready"; done
build() {
  npx vite build &&
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$BUILD_DIR" -j "$JOBS" --target ambermoor-client ambermoor-tray-host-stub &&
    touch "$logs/host.ready" &&
    cmake --build "$BUILD_DIR" -j "$JOBS" && touch "$logs/native.ready"
}
# Waits until the build has marked MARK ready (fails once the build has ended without it), then notes that the
# phase NAME starts its work: after NAME MARK.
after() {
  local name=$1 mark=$2
  until [ -e "$logs/$mark.ready" ]; do
    if [ -e "$logs/build.end" ] && [ ! -e "$logs/$mark.ready" ]; then
      echo "the build ended before $mark was built"
      return 1
    fi
    sleep 1
  done
  date +%s >"$logs/$name.start"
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
# The browser suites run in two groups: the first starts at once; the second, the shorter suites (a third of
# the work), once the unit suites have ended and left their cores free.
late='^ui/e2e/(ledger_[a-z_]+|account|tools|gallery|drawing_engine|buyer_show|white_background|post_process|tasks|shell|video|tryon|admin|admin_console|scenes|orientation|kit)_browser\.test\.ts$'
browser_suites() {
  # Each browser suite serves its interface from a stand-in of its own; the fixed stand-in address that the
  # build bakes in (the task websocket's) belongs to the desktop suites, so the browser group's own build
  # names a closed port instead and its pages never reach their stand-in. (The host's build served to the
  # browser suites changes what the drawing page names its files: kept apart.)
  [ $# -gt 0 ] || return 0
  STAND_IN_PORT=1 E2E_WORKERS=$browser_workers bash scripts/with-display.sh \
    npx vitest run --config vitest.e2e.config.ts "$@"
}
browser() {
  mapfile -t suites < <(ls ui/e2e/*_browser.test.ts | grep -vE "$late")
  browser_suites "${suites[@]}"
}
browser2() {
  until [ -e "$logs/unit.end" ]; do sleep 1; done
  date +%s >"$logs/browser2.start"
  mapfile -t suites < <(ls ui/e2e/*_browser.test.ts | grep -E "$late")
  browser_suites "${suites[@]}"
}
desktop() {
  # The desktop suites wait for the whole native build: beside the compilers of the native tests, their
  # windows waited past their limits.
  after desktop native || return 1
  AMBERMOOR_CLIENT="$PWD/$BUILD_DIR/native/ambermoor-client" \
    AMBERMOOR_TRAY_HOST_STUB="$PWD/$BUILD_DIR/native/ambermoor-tray-host-stub" \
    bash scripts/desktop-lanes.sh "$desktop_lanes" "$logs/lanes"
}
native() {
  after native native || return 1
  # The native tests hold the file server's fixed port: beside the desktop suites only when those run in
  # namespaces of their own.
  if [ $netns -eq 0 ]; then
    until [ -e "$logs/desktop.end" ]; do sleep 1; done
    date +%s >"$logs/native.start"
  fi
  local root=$PWD
  cd "$BUILD_DIR" && bash "$root/scripts/with-display.sh" ctest --output-on-failure -j "$JOBS"
}

# Every group starts at once; the desktop and native groups wait for what they need of the build.
for name in build checks unit browser browser2 desktop native; do rm -f "$logs/$name.start" "$logs/$name.end"; done
phase build build
phase checks checks
phase unit unit
phase browser browser
phase browser2 browser2
phase desktop desktop
phase native native
finish build
finish desktop
finish native
finish browser
finish unit
finish browser2
finish checks

echo "===== phase times (JOBS=$JOBS, $(nproc) cores usable) ====="
printf '%s\n' "${times[@]}"
printf '%-10s %5d s\n' total "$(($(date +%s) - start))"
# End-to-end cases that passed only when run again.
retried=$(grep -ah '(retry x' "$logs"/*.log | sed 's/\x1b\[[0-9;]*m//g' | grep -a '✓' | sort -u)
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
    # A desktop host that went away mid-suite: the end of what it and its driver printed.
    sed 's/\x1b\[[0-9;]*m//g' "$logs/$name.log" | grep -a -A40 "the host's session had ended" | tail -60
  done
  echo "failed: ${failed[*]}"
  exit 1
fi
