#!/usr/bin/env bash
# Configures and builds the project into build/ (or the folder given as $1).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
# VV_WERROR=ON makes every compiler warning an error (CI sets it).
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${VV_BUILD_TYPE:-Release}" -DVV_WERROR="${VV_WERROR:-OFF}" "$@"
cmake --build "$dir" -j "${VV_JOBS:-$(nproc)}"
