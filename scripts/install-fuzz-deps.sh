#!/usr/bin/env bash
# Installs what the fuzz targets and the sanitizer build need, when missing:
# clang with Debian's runtime libraries (libFuzzer, ASan, UBSan).
set -euo pipefail
cd "$(dirname "$0")"
exec bash ./install-deps.sh clang libclang-rt-dev "$@"
