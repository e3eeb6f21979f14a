#!/usr/bin/env bash
# The desktop-host suites in lanes side by side: desktop-lanes.sh LANES LOG_DIR. Every host suite uses the
# fixed stand-in port that the build bakes in and the host's fixed file-server port, so each lane runs in a
# network namespace of its own (its own loopback) with a display of its own, its suites one at a time. Where
# no namespace can be made (no right to), one lane runs every suite in this machine's network. Suites go to
# the lanes longest first, by their size, which follows their time (the product video's is the longest).
# Each lane's log is shown when every lane has ended; fails when any lane failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
lanes=${1:-1}
logdir=${2:-test-artifacts/logs/lanes}
mkdir -p "$logdir"
if ! unshare -n true 2>/dev/null || ! command -v ip >/dev/null; then
  [ "$lanes" -gt 1 ] && echo "[desktop] no network namespace here: one lane"
  lanes=1
  isolate=()
else
  isolate=(unshare -n bash -c 'ip link set lo up && exec "$@"' lane)
fi
mapfile -t suites < <(ls -S ui/e2e/*.test.ts | grep -v '_browser\.test\.ts$')
[ "${#suites[@]}" -eq 0 ] && exit 0
[ "$lanes" -gt "${#suites[@]}" ] && lanes=${#suites[@]}

# Longest first into the lane with the least so far.
declare -a load files
for ((i = 0; i < lanes; i++)); do
  load[i]=0
  files[i]=''
done
for f in "${suites[@]}"; do
  best=0
  for ((i = 1; i < lanes; i++)); do [ "${load[i]}" -lt "${load[best]}" ] && best=$i; done
  load[best]=$((load[best] + $(stat -c %s "$f")))
  files[best]+="$f "
done

pids=()
for ((i = 0; i < lanes; i++)); do
  # shellcheck disable=SC2086 # the lane's file list splits into its files
  E2E_BROWSER_BUNDLE=0 "${isolate[@]}" bash scripts/with-display.sh \
    npx vitest run --config vitest.e2e.config.ts ${files[i]} >"$logdir/lane$i.log" 2>&1 &
  pids+=($!)
done
rc=0
for ((i = 0; i < lanes; i++)); do
  wait "${pids[i]}" || rc=1
  echo "----- desktop lane $i: ${files[i]}"
  cat "$logdir/lane$i.log"
done
exit $rc
