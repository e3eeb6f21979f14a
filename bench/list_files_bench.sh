#!/usr/bin/env bash
# `list_files` on a gallery folder of 10,000 files beside `find -printf` on the same folder, as a ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
BENCH="$BUILD_DIR/bench/list_files_bench"
if [ ! -x "$BENCH" ]; then
  cmake --build "$BUILD_DIR" --target list_files_bench >/dev/null
fi

work="$(mktemp -d /tmp/ambermoor-list-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
folder="$work/店铺/功能图/全能绘图"
mkdir -p "$folder"
(cd "$folder" && seq -f "生成图_%05g.png" 1 10000 | xargs touch && seq -f "生成图_%05g.png" 1 100 10000 | xargs -I{} sh -c 'head -c 2048 /dev/zero > "{}"')

echo "== list_files beside find -printf (10,000 files)"
"$BENCH" "$work/店铺" "gallery/quanneng-huitu" "$folder" 30
