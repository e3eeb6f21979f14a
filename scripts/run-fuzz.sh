#!/usr/bin/env bash
# Builds the libFuzzer harnesses of native/fuzz with clang and runs each for FUZZ_SECONDS (default 60),
# starting from its kept corpus, then prints its runs and coverage. Inputs found along the way stay in
# build-fuzz/corpus/<harness>/; with FUZZ_MERGE=1 those that add coverage are merged into the kept corpus.
# A crash input lands in build-fuzz/crashes/<harness>/ and fails the run; keep it in the corpus once mended.
# FUZZ_ONLY=<harness> runs one harness.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
JOBS="${JOBS:-$(nproc)}"

cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DAMBERMOOR_FUZZ=ON -DAMBERMOOR_WERROR=OFF >/dev/null
cmake --build "$FUZZ_DIR" -j "$JOBS" --target ambermoor_fuzzers

failed=0
for src in native/fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  if [ -n "${FUZZ_ONLY:-}" ] && [ "$FUZZ_ONLY" != "$name" ]; then continue; fi
  kept="native/fuzz/corpus/$name"
  work="$FUZZ_DIR/corpus/$name"
  crashes="$FUZZ_DIR/crashes/$name"
  mkdir -p "$work" "$crashes" "$kept"
  log="$FUZZ_DIR/$name.log"
  status=0
  "$FUZZ_DIR/native/fuzz/$name" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -timeout=20 \
    -rss_limit_mb=4096 -artifact_prefix="$crashes/" "$work" "$kept" >"$log" 2>&1 || status=$?
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
  cov="$(grep -oE '(DONE|pulse|NEW|REDUCE|INITED) +cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 | sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+)/\1 edges, \2 features/')"
  echo "[fuzz] $name: ${runs:-?} runs in ${SECONDS_EACH} s, coverage ${cov:-?}, corpus $(ls "$work" | wc -l) inputs"
  if [ "$status" -ne 0 ]; then
    echo "[fuzz] $name FAILED (exit $status); the input is in $crashes/, the log in $log"
    grep -m1 -E 'ERROR|SUMMARY|deadly signal' "$log" || true
    failed=1
  elif [ "${FUZZ_MERGE:-0}" = "1" ]; then
    "$FUZZ_DIR/native/fuzz/$name" -merge=1 "$kept" "$work" >>"$log" 2>&1
    echo "[fuzz] $name: kept corpus now $(ls "$kept" | wc -l) inputs"
  fi
done
exit "$failed"
