#!/usr/bin/env bash
# Installs what is missing, builds what is out of date and opens the Quorvel window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Only the page and the product executable; the test command builds the tests and benchmarks.
scripts/build.sh Release quorvel
if [ -x build/shell/quorvel ]; then
  exec build/shell/quorvel
fi
# Without the desktop shell the page is served on localhost for a browser.
exec npx vite preview --host 127.0.0.1 --port 4173 --strictPort
