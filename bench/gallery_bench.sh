#!/usr/bin/env bash
# The gallery listing and scrolling in the desktop host on a shop of about 5,000 files, as ratios to the bare
# folder listings of the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
work="$(mktemp -d "$PWD/build/gallery-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
npx rolldown bench/gallery_bench.mjs --file "$work/gallery_bench.mjs" --platform node --format esm \
  --external vite >/dev/null
export AMBERMOOR_CLIENT="${AMBERMOOR_CLIENT:-$PWD/build/native/ambermoor-client}"
echo "== gallery in the desktop host"
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" node "$work/gallery_bench.mjs"
else
  node "$work/gallery_bench.mjs"
fi
