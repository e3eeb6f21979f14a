#!/usr/bin/env bash
# Builds the libFuzzer harnesses of native/fuzz with clang and runs each for FUZZ_SECONDS (default 60),
# starting from its kept corpus, then prints its runs and coverage. Inputs found along the way stay in
# build-fuzz/corpus/<harness>/; with FUZZ_MERGE=1 those that add coverage are merged into the kept corpus.
# A crash input lands in build-fuzz/crashes/<harness>/ and fails the run; keep it in the corpus once mended.
# FUZZ_ONLY=<harness> runs one harness. Harnesses whose sandbox is per process (PARALLEL below) run as
# FUZZ_WORKERS processes (default: JOBS) at once; their runs are the sum over the processes.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
JOBS="${JOBS:-$(nproc)}"
WORKERS="${FUZZ_WORKERS:-$JOBS}"
PARALLEL=" shop_commands_fuzz "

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
  top="$PWD"
  flags=(-max_total_time="$SECONDS_EACH" -print_final_stats=1 -timeout=20 -rss_limit_mb=4096
    -artifact_prefix="$PWD/$crashes/")
  if [[ "$PARALLEL" == *" $name "* && "$WORKERS" -gt 1 ]]; then
    # Independent processes sharing the corpus folder; each writes fuzz-<n>.log in its own folder.
    jobs_dir="$FUZZ_DIR/jobs/$name"
    rm -rf "$jobs_dir" && mkdir -p "$jobs_dir"
    (cd "$jobs_dir" && "$top/$FUZZ_DIR/native/fuzz/$name" -jobs="$WORKERS" -workers="$WORKERS" "${flags[@]}" \
      "$top/$work" "$top/$kept" >"$top/$log" 2>&1) || status=$?
    cat "$jobs_dir"/fuzz-*.log >>"$log" 2>/dev/null || true
    grep -q -E 'ERROR: (libFuzzer|AddressSanitizer|UndefinedBehaviorSanitizer)|deadly signal' "$jobs_dir"/fuzz-*.log &&
      status=1
    runs="$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$jobs_dir"/fuzz-*.log | grep -o '[0-9]*$' |
      awk '{ s += $1 } END { print s }')"
  else
    "$FUZZ_DIR/native/fuzz/$name" "${flags[@]}" "$work" "$kept" >"$log" 2>&1 || status=$?
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
  fi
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
