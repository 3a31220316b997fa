#!/usr/bin/env bash
# Builds the project and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
ctest --test-dir build -j "${VV_JOBS:-$(nproc)}" --output-on-failure --timeout 900
