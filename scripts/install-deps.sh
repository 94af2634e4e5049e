#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Palvero Hub.
# Safe to run repeatedly; skips apt entirely when everything is present.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-websockets-dev qt6-httpserver-dev qt6-charts-dev qt6-svg-dev qt6-pdf-dev
  qt6-multimedia-dev qt6-l10n-tools qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev
  nlohmann-json3-dev libsqlite3-dev libsodium-dev libssl-dev libarchive-dev libxlsxwriter-dev
  zlib1g-dev
  libgl-dev libxkbcommon-dev libx11-dev
  xvfb xauth fonts-dejavu-core fonts-noto-color-emoji fonts-symbola
  xdotool
  unzip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
