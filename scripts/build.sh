#!/usr/bin/env bash
# Builds what is out of date: the page (web/dist) when a page source or the lock file is newer than
# the last page build, and, when present, the desktop shell (build/shell), where CMake decides.
# Usage: scripts/build.sh [Release|Debug] [CMake target...]
# Without targets every CMake target is built (tests and benchmarks too); with them only those.
set -euo pipefail
cd "$(dirname "$0")/.."
type=${1:-Release}
targets=("${@:2}")

# Vite writes web/dist/index.html on every build: anything newer than it needs a new build.
page_sources=(web package.json package-lock.json vite.config.ts tsconfig.json)
if [ ! -f web/dist/index.html ] ||
   [ -n "$(find "${page_sources[@]}" -path web/dist -prune -o -newer web/dist/index.html -print -quit)" ]; then
  npm run --silent build
fi

if [ -f shell/CMakeLists.txt ]; then
  # Configure once per build type; later builds let CMake re-run its own configuration when needed.
  if ! grep -qs "^CMAKE_BUILD_TYPE:STRING=$type\$" build/shell/CMakeCache.txt; then
    cmake -S shell -B build/shell -DCMAKE_BUILD_TYPE="$type" -DQUORVEL_WEB_DIST="$PWD/web/dist" >/dev/null
  fi
  target_args=()
  [ ${#targets[@]} -eq 0 ] || target_args=(--target "${targets[@]}")
  cmake --build build/shell -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${target_args[@]}"
fi
