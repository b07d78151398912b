#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing
# when everything is already there.
set -euo pipefail

packages=(
  cmake make g++ googletest libgtest-dev
  g++-mingw-w64-i686 mingw-w64-i686-dev libz-mingw-w64-dev pkg-config
  wine wine32:i386
  xvfb xauth imagemagick x11-utils
  mencoder ffmpeg nasm python3 gdb
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libmp3lame-dev zlib1g-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-wqy-microhei locales
  clang libclang-rt-dev
  qt6-qpa-plugins
  lintian desktop-file-utils appstream dpkg-dev zip unzip git xz-utils
  debhelper devscripts blhc diffoscope-minimal
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
