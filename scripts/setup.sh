#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Vavivazir uses.
# Safe to run again. Runs apt-get as root, or through sudo for a normal user.
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "setup: run as root or install sudo" >&2
  exit 1
fi

PACKAGES=(
  # build tools
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  # the house style's check of changed lines (git clang-format)
  clang-format python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # image files and metadata
  libjpeg62-turbo-dev libpng-dev libtiff-dev libwebp-dev libexiv2-dev
  # fonts and text
  libfreetype-dev libftgl-dev fonts-dejavu-core fonts-comic-neue
  # GL, window, input
  libgl-dev libopengl-dev libegl-dev libgles-dev libgl1-mesa-dri libsdl2-dev libx11-dev
  # platform services
  zenity libcurl4-openssl-dev xdg-utils desktop-file-utils shared-mime-info
  # resource generation at build time
  libcairo2-dev
  # tests
  xvfb xauth xdotool imagemagick exiv2 gdk-pixbuf-tests
  # a window manager, for the tests of raising and restoring the window
  openbox
  # benchmarks: the peers and the codec floor of bench/peers.sh, profilers
  libvips-tools libvips-dev libjpeg-turbo-progs hyperfine bc linux-perf valgrind
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"
