#!/usr/bin/env bash
# Builds the Debian package in the build folder given, unpacks it into a scratch root (dpkg -x), checks its
# desktop entry with desktop-file-validate, its dependencies (also as apt-get resolves them), and that the unpacked program starts and reports
# its file server. Needs a display (ctest runs under xvfb-run).
set -euo pipefail
build="$1"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/ambermoor-package-XXXXXX")"
pid=""
bus=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$bus" ] && kill "$bus" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb="$(ls "$scratch"/out/*.deb)"
echo "[package] built $(basename "$deb")"
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//' >"$scratch/depends"
for need in ffmpeg libwebkit2gtk-4.1-0 gstreamer1.0-plugins-good gstreamer1.0-libav libgtk-3-0; do
  grep -q "^$need\b" "$scratch/depends" || { echo "[package] missing dependency: $need"; exit 1; }
done

# apt-get resolves it as `apt-get install ./file.deb` would (a simulation: nothing is installed).
apt-get install -s "$deb" >"$scratch/apt" 2>&1 || { cat "$scratch/apt"; exit 1; }

root="$scratch/root"
dpkg -x "$deb" "$root"
entry="$root/usr/share/applications/ambermoor-client.desktop"
desktop-file-validate "$entry"
[ -s "$root/usr/share/pixmaps/ambermoor-client.png" ] || { echo "[package] no icon"; exit 1; }
exec_name="$(sed -n 's/^Exec=//p' "$entry" | cut -d' ' -f1)"
program="$root/usr/bin/$exec_name"
[ -x "$program" ] || { echo "[package] the entry's program $exec_name is not in the package"; exit 1; }

# The unpacked program as a user of its own, on a bus of its own, until it reports its file server.
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
address="$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile | tr '\n' ' ')"
read -r bus_address bus <<<"$address"
HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" XDG_DATA_HOME="$scratch/home/.local/share" \
  XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
  DBUS_SESSION_BUS_ADDRESS="$bus_address" NO_AT_BRIDGE=1 \
  "$program" 2>"$scratch/stderr" >/dev/null &
pid=$!
for _ in $(seq 1 600); do
  if grep -q '^\[file-server\] 启动于 127\.0\.0\.1:[0-9]\+' "$scratch/stderr"; then
    echo "[package] $(grep -m1 '^\[file-server\]' "$scratch/stderr")"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
echo "[package] the unpacked program did not report its file server; its output:"
cat "$scratch/stderr"
exit 1
