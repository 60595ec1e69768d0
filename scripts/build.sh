#!/usr/bin/env bash
# Builds the page (web/dist) and, when present, the desktop shell (build/shell).
# Usage: scripts/build.sh [Release|Debug]
set -euo pipefail
cd "$(dirname "$0")/.."
type=${1:-Release}

npm run --silent build

if [ -f shell/CMakeLists.txt ]; then
  cmake -S shell -B build/shell -DCMAKE_BUILD_TYPE="$type" -DQUORVEL_WEB_DIST="$PWD/web/dist" >/dev/null
  cmake --build build/shell -j"$(nproc)"
fi
