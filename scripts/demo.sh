#!/usr/bin/env bash
# Runs the built judgeweb in the foreground as a console program.
# It finds build/etc/config.ini (the build's copy of etc/config.ini) through
# its search list, as <bin>/../etc/config.ini, and listens on port 8080.
# Usage: demo.sh   (BUILD_DIR selects another build directory)
set -euo pipefail

cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
program="$build_dir/bin/judgeweb"

if [ ! -x "$program" ]; then
  echo "judgeweb is not built yet: run 'make build' first" >&2
  exit 1
fi

echo "judgeweb serves http://localhost:8080/ (configuration: $build_dir/etc/config.ini, log: $build_dir/judgeweb.log)"
echo "Press Ctrl+C to stop."
exec "$program" -e
