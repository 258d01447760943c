#!/usr/bin/env bash
# Judging throughput of judged: 100 A+B submissions in C with 10 tests each,
# judged by `judged --once` with the default workers (the settings'
# max_judging_threads, 1) and with one worker per core; then the judge with
# one worker against compiling and running the same programs bare, one by
# one (goals: at most 1.25x the bare wall time, 5 ms per test over a direct
# run); then how soon a running judge claims a new submission. Prints the
# tables of judgedbench.
#
# Usage: bench/judged/run.sh [build-dir]   (default: build)
# Environment: SUBMISSIONS (default 100), TESTS (default 10), PICKUPS (20).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"

bash "$root/scripts/install-deps.sh" >/dev/null
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"${JOBS:-2}" --target judgedbench judged >/dev/null

echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo
"$build/bench/judgedbench" --submissions "${SUBMISSIONS:-100}" --tests "${TESTS:-10}" \
  --workers 0 --workers "$(nproc)" --pickups "${PICKUPS:-20}"
