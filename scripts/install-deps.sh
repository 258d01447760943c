#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Usage: install-deps.sh [extra-package ...]
set -euo pipefail

packages=(cmake g++ make qtbase5-dev libqt5sql5-sqlite libqt5network5 openssl sqlite3 libsqlite3-dev libarchive-dev libxml2-dev libyaml-cpp-dev libmd4c-dev libmd4c-html0-dev libcsv-dev clang-format "$@")
# Password hashes (yescrypt) through libxcrypt.
packages+=(libcrypt-dev)
# ICU's spoof checker: the confusable skeletons of look-alike user names.
packages+=(libicu-dev)
# KaTeX typesets the statements' formulas in the browser, served by judgeweb
# from the document root (etc/docroot/katex links to it): nothing is fetched
# from the network during a contest.
packages+=(libjs-katex fonts-katex)
# The judge's sandbox: bubblewrap, and libseccomp for its system-call filter.
packages+=(bubblewrap libseccomp-dev)
# The compilers judged runs submissions with: C, C++, Python 3, and Java and
# Kotlin on Debian's JDK. Rust, Go, JavaScript and Pascal are judged where
# they are installed (judgectl compilers detect finds them).
packages+=(gcc g++ python3 default-jdk-headless kotlin)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
