#!/usr/bin/env bash
# Installs what building and testing Quorvel needs on a fresh Debian 12 machine:
# Debian packages (only those missing) and the npm packages of package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git ca-certificates clang-format
  clang libclang-rt-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libbrotli-dev nlohmann-json3-dev libgtest-dev
  chromium xvfb xauth xdotool xclip imagemagick pngcheck sqlite3
  fonts-dejavu-core
)
# libFuzzer (for scripts/fuzz.sh) comes with the runtime package of the installed clang's version.
clang_major=14
if command -v clang >/dev/null 2>&1; then
  clang_major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
fi
packages=("${packages[@]/libclang-rt-dev/libclang-rt-${clang_major:-14}-dev}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The page build needs Node.js 20.19 or newer with npm; Debian 12's own nodejs is older.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1 ||
   ! node -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "Quorvel needs Node.js 20.19 or newer with npm on the PATH (found: $(node --version 2>/dev/null || echo none))." >&2
  exit 1
fi

# npm packages: reinstall only when the lock file changed since the last install.
stamp=node_modules/.quorvel-lock-hash
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi
