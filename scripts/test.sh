#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test: type check, page unit
# tests, real-browser tests in Chromium, the shell's unit tests (CTest) and the desktop
# end-to-end tests under Xvfb. Ends with one summary line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh || exit 1
npm run --silent typecheck || { echo "type check failed"; echo "0 passed, 1 failed"; exit 1; }
scripts/build.sh Release || { echo "build failed"; echo "0 passed, 1 failed"; exit 1; }

mkdir -p build
status=0
ctest_passed=0; ctest_failed=0
if [ -d build/shell ]; then
  ctest --test-dir build/shell --output-on-failure -j"$(nproc)" | tee build/ctest.log
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of' build/ctest.log | tail -1)
  if [ -n "$line" ]; then
    total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
    ctest_failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
    ctest_passed=$((total - ctest_failed))
  fi
fi

# Page, browser and desktop tests; the desktop ones need a display.
xvfb-run -a -s "-screen 0 1600x1000x24" \
  npx vitest run --reporter=default --reporter=json --outputFile.json=build/vitest.json
[ $? -eq 0 ] || status=1

node -e '
  const fs = require("fs");
  let p = 0, f = 0;
  try { const r = JSON.parse(fs.readFileSync("build/vitest.json", "utf8")); p = r.numPassedTests; f = r.numFailedTests + (r.numRuntimeErrors ?? 0); } catch { f = 1; }
  p += Number(process.argv[1]); f += Number(process.argv[2]);
  if (f === 0 && process.argv[3] !== "0") f = 1;
  console.log(`${p} passed, ${f} failed`);
' "$ctest_passed" "$ctest_failed" "$status"
exit $status
