#!/usr/bin/env bash
# Installs what the browser test needs, when missing: Debian's Chromium, a
# font with Chinese glyphs (the pages are in Chinese), Node.js with npm, and
# the test's own npm packages from its lock file.
# Usage: install-browser-deps.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(chromium fonts-noto-cjk)
command -v python3 >/dev/null 2>&1 || packages+=(python3)   # makes the test's database
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cd "$root/tests/browser"
if [ ! -d node_modules/playwright-core ]; then
  # playwright-core drives the system's Chromium; it never downloads a
  # browser of its own.
  export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
  if [ -f package-lock.json ]; then
    npm ci --no-audit --no-fund
  else
    npm install --no-audit --no-fund
  fi
fi
