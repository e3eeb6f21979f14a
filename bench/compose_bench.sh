#!/usr/bin/env bash
# Composes a 6-shot film (two shots silent, global narration, looping background music) through
# compose_final_video and through the equivalent hand-written ffmpeg command lines on the same inputs, and
# prints both median times and their ratio (host / hand-written); then the longest stall of a 50 ms timer in
# the host's own page while the page has the host compose that film, beside the same timer idle
# (bench/page_stall_bench.mjs; the real host under WebKitWebDriver, in a virtual X server without a display).
# Usage: bench/compose_bench.sh [runs] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS="${1:-5}"
BUILD="${2:-build}"

cmake -S . -B "$BUILD" -G Ninja >/dev/null
ninja -C "$BUILD" compose_bench >/dev/null

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
SHOP="$WORK/店铺"
mkdir -p "$SHOP/clips" "$SHOP/audio"
q=(-y -hide_banner -loglevel error)

# Inputs: 2-second 640x360 clips of mixed frame rates, shots 2 and 5 without sound.
for i in 1 2 3 4 5 6; do
  rate=$((20 + i * 2))
  if [ "$i" = 2 ] || [ "$i" = 5 ]; then
    ffmpeg "${q[@]}" -f lavfi -i "testsrc=size=640x360:rate=$rate:duration=2" -c:v libx264 -pix_fmt yuv420p \
      "$SHOP/clips/shot$i.mp4"
  else
    ffmpeg "${q[@]}" -f lavfi -i "testsrc=size=640x360:rate=$rate:duration=2" \
      -f lavfi -i "sine=frequency=$((300 + i * 50)):duration=2" -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest \
      "$SHOP/clips/shot$i.mp4"
  fi
done
ffmpeg "${q[@]}" -f lavfi -i "sine=frequency=500:duration=10" -c:a aac "$SHOP/audio/narration.m4a"
ffmpeg "${q[@]}" -f lavfi -i "sine=frequency=200:duration=3" "$SHOP/audio/music.mp3"

# The same work written by hand: normalise each shot, join by stream copy, measure, mix.
by_hand() {
  local run="$WORK/hand"
  rm -rf "$run" && mkdir -p "$run"
  : > "$run/concat.txt"
  for i in 1 2 3 4 5 6; do
    local out="$run/shot_00$i.mp4"
    if [ "$i" = 2 ] || [ "$i" = 5 ]; then
      ffmpeg "${q[@]}" -i "$SHOP/clips/shot$i.mp4" -f lavfi -i anullsrc=channel_layout=stereo:sample_rate=44100 \
        -map 0:v:0 -map 1:a:0 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest -movflags +faststart "$out"
    else
      ffmpeg "${q[@]}" -i "$SHOP/clips/shot$i.mp4" -map 0:v:0 -map 0:a:0 -c:v libx264 -pix_fmt yuv420p -c:a aac \
        -movflags +faststart "$out"
    fi
    echo "file '$out'" >> "$run/concat.txt"
  done
  ffmpeg "${q[@]}" -f concat -safe 0 -i "$run/concat.txt" -c copy "$run/base_concat.mp4"
  local d
  d=$(ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 "$run/base_concat.mp4")
  local s
  s=$(awk -v d="$d" 'BEGIN { printf "%.3f", (d > 1 ? d - 1 : 0) }')
  d=$(awk -v d="$d" 'BEGIN { printf "%.3f", d }')
  ffmpeg "${q[@]}" -i "$run/base_concat.mp4" -i "$SHOP/audio/narration.m4a" -stream_loop -1 -i "$SHOP/audio/music.mp3" \
    -filter_complex "[1:a]volume=1[narr];[2:a]atrim=0:$d,asetpts=PTS-STARTPTS,volume=0.3,afade=t=out:st=$s:d=1.000[bgm];[0:a][narr][bgm]amix=inputs=3:duration=first:dropout_transition=0[a]" \
    -map 0:v:0 -map "[a]" -c:v copy -c:a aac -shortest -movflags +faststart "$run/final.mp4"
}

times=()
for _ in $(seq "$RUNS"); do
  t0=$(date +%s.%N)
  by_hand
  t1=$(date +%s.%N)
  times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
done
hand=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')

host=$("$BUILD/bench/compose_bench" "$SHOP" "$RUNS")

echo "compose_final_video (6 shots, narration, music): median ${host} s over $RUNS runs"
echo "hand-written ffmpeg command lines:               median ${hand} s over $RUNS runs"
awk -v h="$host" -v m="$hand" 'BEGIN { printf "ratio host / hand-written: %.3f\n", h / m }'

# Responsiveness beside a composition, in the page: the longest stall of a 50 ms timer, idle and while composing.
cmake --build "$BUILD" --target ambermoor-client >/dev/null
npx rolldown bench/page_stall_bench.mjs --file "$WORK/page_stall_bench.mjs" --platform node --format esm >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  AMBERMOOR_CLIENT="$PWD/$BUILD/native/ambermoor-client" xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
    node "$WORK/page_stall_bench.mjs" "$SHOP"
else
  AMBERMOOR_CLIENT="$PWD/$BUILD/native/ambermoor-client" node "$WORK/page_stall_bench.mjs" "$SHOP"
fi
