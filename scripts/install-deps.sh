#!/usr/bin/env bash
# Installs everything the build and the tests need, idempotently: Debian packages through apt-get and the
# interface's npm packages from the committed lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

# Node.js and npm come first: the build tools (Vite 8, Rolldown, jsdom 27) need Node.js 20.19 or later in the
# 20 line, or 22.12 or later, and Debian 12's own nodejs is 18.20. Without them nothing else is installed.
NODE_NEEDED="20.19 (or 22.12 or later)"
node_help() {
  cat >&2 <<MSG
[install] $1
[install] The build needs Node.js $NODE_NEEDED with npm 10 or later; Debian 12's own nodejs package is
[install] 18.20, too old. Install a current Node.js first, for example from NodeSource:
[install]   curl -fsSL https://deb.nodesource.com/setup_22.x | sudo -E bash - && sudo apt-get install -y nodejs
[install] (or with nvm: nvm install 22), then run this script again.
MSG
  exit 1
}
command -v node >/dev/null 2>&1 || node_help "Node.js is not installed."
command -v npm >/dev/null 2>&1 || node_help "npm is not installed."
node_version="$(node -p 'process.versions.node' 2>/dev/null || echo 0.0.0)"
IFS=. read -r node_major node_minor _ <<<"$node_version"
if ! { { [ "$node_major" -eq 20 ] && [ "$node_minor" -ge 19 ]; } ||
  { [ "$node_major" -eq 22 ] && [ "$node_minor" -ge 12 ]; } || [ "$node_major" -ge 23 ]; }; then
  node_help "Node.js $node_version is too old."
fi
npm_version="$(npm --version 2>/dev/null || echo 0)"
[ "${npm_version%%.*}" -ge 10 ] || node_help "npm $npm_version is too old."

PACKAGES=(
  build-essential cmake pkg-config ninja-build clang-format clang libclang-rt-dev git
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  nlohmann-json3-dev libcpp-httplib-dev libcurl4-openssl-dev libbrotli-dev libssl-dev
  libgtest-dev libgmock-dev googletest
  ffmpeg xvfb xauth dbus-x11 webkit2gtk-driver chromium chromium-driver
  nginx-light wrk curl ca-certificates openssl dbus fonts-noto-cjk fonts-noto-color-emoji pngcheck python3 unzip
  libx11-dev desktop-file-utils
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
