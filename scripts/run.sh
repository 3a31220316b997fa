#!/usr/bin/env bash
# Builds the project and starts it. Until the application window exists this renders the sample
# picture with the default style through vv-render.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
if [ -x build/vavivazir ]; then
  exec build/vavivazir "$@"
fi
mkdir -p out
build/vv-render "${1:-tests/fixtures/sample.png}" out/sample-styled.png
echo "wrote out/sample-styled.png"
