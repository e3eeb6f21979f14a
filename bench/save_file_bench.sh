#!/usr/bin/env bash
# `save_file` of a 20 MB clip sent as a JSON list of numbers beside a plain write of the same bytes, as a ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
BENCH="$BUILD_DIR/bench/save_file_bench"
if [ ! -x "$BENCH" ]; then
  cmake --build "$BUILD_DIR" --target save_file_bench >/dev/null
fi

work="$(mktemp -d /tmp/ambermoor-save-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/店铺"

echo "== save_file of a 20 MB clip beside a plain write"
"$BENCH" "$work/店铺" 20 5
