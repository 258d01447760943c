#!/usr/bin/env bash
# Profiles judgeweb serving one page of the large contest under load: wrk
# keeps CONNECTIONS connections busy for SECONDS while perf samples the
# server, then the hottest functions are printed (self time).
#
# Usage: bench/profile.sh [path]   (default /standing)
# Environment: BUILD_DIR (default <root>/build-bench), SECONDS_TO_RUN
#   (default 10), CONNECTIONS (default 16), JUDGEWEB_BIN, PERF_DATA (keep
#   the recording there instead of a scratch file).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

page="${1:-/standing}"
build="${BUILD_DIR:-$bench_root/build-bench}"
seconds="${SECONDS_TO_RUN:-10}"
conns="${CONNECTIONS:-16}"
scratch="$(mktemp -d)"
folder="$scratch/contest"
JUDGEWEB_PID=""
cleanup() {
  stop_pid "$JUDGEWEB_PID"
  rm -rf "$scratch"
}
trap cleanup EXIT

use_judgeweb "$build"
port=$(free_port)
python3 "$bench_root/bench/makedata.py" "$folder" --port "$port" --judgectl "$JUDGECTL_BIN" >/dev/null
start_judgeweb "$folder" "$JUDGEWEB_BIN"
url="http://127.0.0.1:$port$page"
curl -s -o /dev/null "$url"

data="${PERF_DATA:-$scratch/perf.data}"
perf record -F 499 -g -o "$data" -p "$JUDGEWEB_PID" -- sleep "$seconds" >/dev/null 2>&1 &
perf_pid=$!
wrk -t2 -c"$conns" -d"${seconds}s" --latency "$url" | grep -E 'Requests/sec|50%|99%'
wait "$perf_pid" || true
echo
echo "Hottest functions in judgeweb while serving $page (self time, % of samples)"
perf report -i "$data" --stdio --no-children --sort symbol --percent-limit 1.5 -g none 2>/dev/null \
  | grep -E '^ +[0-9.]+%' | head -25
