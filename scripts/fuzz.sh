#!/usr/bin/env bash
# Builds the shell's libFuzzer targets with clang (address and undefined-behaviour sanitizers) in
# build/fuzz and runs each for a fixed time on its corpus in shell/tests/fuzz/corpus/<target>/,
# where the inputs that reach new code are kept. Findings land in build/fuzz/findings/.
#
# Usage: scripts/fuzz.sh [SECONDS per target, default 60] [TARGET ...]
#        scripts/fuzz.sh --build-only
#        scripts/fuzz.sh --ci SECONDS [TARGET ...]   (as CTest runs it: the committed corpus is
#                                                     read, new inputs go below build/fuzz)
# Targets: bridge_request grants_file paths_scope assets (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
build_only=0
ci=0
case "${1:-}" in
  --build-only) build_only=1; shift ;;
  --ci) ci=1; shift ;;
esac
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bridge_request grants_file paths_scope assets)

if [ ! -f web/dist/index.html ]; then npm run --silent build; fi
CC=clang CXX=clang++ cmake -S shell -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON \
  -DQUORVEL_WEB_DIST="$PWD/web/dist" >/dev/null
# The page-file generator runs inside the build: no leak report may stop it.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --target fuzzers -j"${CMAKE_BUILD_PARALLEL_LEVEL:-3}" >/dev/null
[ "$build_only" -eq 1 ] && exit 0

status=0
for target in "${targets[@]}"; do
  seeds=shell/tests/fuzz/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$seeds" "$findings"
  corpora=("$seeds")
  if [ "$ci" -eq 1 ]; then
    corpora=("$build/corpus/$target" "$seeds")
    mkdir -p "$build/corpus/$target"
  fi
  echo "fuzzing $target for ${seconds}s"
  if ! "$build/quorvel_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "${corpora[@]}" 2>"$build/$target.log"; then
    status=1
    echo "$target: a finding, see $build/$target.log and $findings/"
    grep -E "ERROR|SUMMARY|broken:" "$build/$target.log" | head -5 || true
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/$target.log" | tr '\n' ' '
    echo
  fi
done
exit $status
