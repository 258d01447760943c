#!/usr/bin/env bash
# Builds the template benchmark in its own build directory and prints its table.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target templates_bench >/dev/null
"$build/bin/templates_bench"
