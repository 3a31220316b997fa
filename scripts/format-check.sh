#!/usr/bin/env bash
# Checks that the C++ lines changed since BASE (default: the last commit's parent) follow
# .clang-format. Only changed lines are checked: older code keeps its layout until it is touched.
# Fix what it reports with: git clang-format BASE
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:-HEAD~1}"
if ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  echo "format-check: no commit $base to compare with; nothing checked"
  exit 0
fi
out="$(git clang-format --diff --extensions cpp,h "$base" -- 2>&1 || true)"
case "$out" in
  "" | *"no modified files to format"* | *"did not modify any files"*)
    echo "format-check: the lines changed since $base follow .clang-format"
    ;;
  *)
    printf '%s\n' "$out"
    echo "format-check: the lines above do not follow .clang-format; run: git clang-format $base" >&2
    exit 1
    ;;
esac
