#!/usr/bin/env bash
# Builds the shell's libFuzzer targets with clang (address and undefined-behaviour sanitizers) in
# build/fuzz and runs each for a fixed time. The committed seeds in shell/tests/fuzz/corpus/<target>/
# are only read: the inputs a run finds that reach new code go to build/fuzz/corpus/<target>/, which
# later runs start from too, and findings land in build/fuzz/findings/<target>/. A run leaves the
# work tree as it was.
#
# --merge adds to the committed seeds, on purpose, the smallest set of what the runs found that
# reaches code the seeds do not (libFuzzer's -merge=1); review and commit it like any other change.
#
# Usage: scripts/fuzz.sh [SECONDS per target, default 60] [TARGET ...]
#        scripts/fuzz.sh --merge [TARGET ...]
#        scripts/fuzz.sh --build-only
# Targets: bridge_request grants_file paths_scope assets (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
mode=run
case "${1:-}" in
  --build-only) mode=build; shift ;;
  --merge) mode=merge; shift ;;
esac
seconds=60
if [ "$mode" = run ] && [ $# -gt 0 ]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bridge_request grants_file paths_scope assets)

if [ ! -f web/dist/index.html ]; then npm run --silent build; fi
CC=clang CXX=clang++ cmake -S shell -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON \
  -DQUORVEL_WEB_DIST="$PWD/web/dist" >/dev/null
# The page-file generator runs inside the build: no leak report may stop it.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --target fuzzers -j"${CMAKE_BUILD_PARALLEL_LEVEL:-3}" >/dev/null
[ "$mode" = build ] && exit 0

status=0
for target in "${targets[@]}"; do
  seeds=shell/tests/fuzz/corpus/$target
  found=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$found" "$findings"
  fuzzer=$build/quorvel_fuzz_$target
  log=$build/$target.log

  if [ "$mode" = merge ]; then
    mkdir -p "$seeds"
    before=$(find "$seeds" -type f | wc -l)
    # The first folder is the one written to: only inputs of the second that reach new code join it.
    if ! "$fuzzer" -merge=1 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" "$seeds" "$found" \
      2>"$log"; then
      status=1
      echo "$target: the merge failed, see $log"
      continue
    fi
    echo "$target: $(($(find "$seeds" -type f | wc -l) - before)) inputs added to $seeds"
    continue
  fi

  echo "fuzzing $target for ${seconds}s"
  # New inputs are written to the first folder only; the seeds after it are read.
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$found" "$seeds" 2>"$log"; then
    status=1
    echo "$target: a finding, see $log and $findings/"
    grep -E "ERROR|SUMMARY|broken:" "$log" | head -5 || true
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$log" | tr '\n' ' '
    echo
  fi
done
exit $status
