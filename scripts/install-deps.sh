#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, only those missing.
# Idempotent; never prompts; works as root or through sudo.
set -euo pipefail

PACKAGES=(
  cmake g++ pkg-config ninja-build libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libepoxy-dev libgl-dev libegl-dev
  libgl1-mesa-dri libegl-mesa0 libglx-mesa0 libode-dev libpugixml-dev libpng-dev libgif-dev
  libjpeg62-turbo-dev zlib1g-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra libopenmpt-dev libsndfile1-dev
  libsoundtouch-dev xvfb xauth clang libclang-rt-14-dev clang-format
  xfonts-75dpi  # core X fonts: SDL's own error box on X cannot draw its text without them
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
