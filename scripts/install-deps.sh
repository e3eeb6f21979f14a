#!/usr/bin/env bash
# Installs everything the build and the tests need, idempotently: Debian packages through apt-get and the
# interface's npm packages from the committed lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config ninja-build clang-format clang libclang-rt-dev git
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  nlohmann-json3-dev libcpp-httplib-dev libcurl4-openssl-dev libbrotli-dev libssl-dev
  libgtest-dev libgmock-dev googletest
  ffmpeg xvfb xauth dbus-x11 webkit2gtk-driver chromium chromium-driver
  nginx-light wrk curl ca-certificates openssl dbus fonts-noto-cjk fonts-noto-color-emoji pngcheck python3 unzip
  libx11-dev
  # The web view plays through GStreamer: H.264/AAC films and clips, and MP4 reference videos, need these.
  gstreamer1.0-libav gstreamer1.0-plugins-good
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "[install] apt-get install ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages of the interface and the stand-in service, from the lock file.
stamp=node_modules/.install-stamp
if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
  npm ci --no-audit --no-fund
  touch "$stamp"
fi
