#!/usr/bin/env bash
# Measures progrun and the judge's sandbox against running programs directly
# and against /usr/bin/time -v, and prints two tables:
#   1. the cost of a run of a trivial program: directly, by progrun, by
#      progrun in an open sandbox, and of setting a sandbox up (runnerbench,
#      median and fastest wall time);
#   2. the accuracy of progrun's peak memory and elapsed time for programs
#      that touch 16, 64 and 256 MiB.
#
# Usage: bench/progrun/run.sh [build-dir]   (default: build)
# Environment: RUNS (runs of each way in table 1, default 30), REPEAT
# (accuracy runs per row, default 5).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
runs="${RUNS:-30}"
repeat="${REPEAT:-5}"

install_packages() {
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "$@"
}

[ -x /usr/bin/time ] || install_packages time
command -v cmake >/dev/null || install_packages cmake

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2 --target progrun sandboxagent runnerbench progrun_exitcode progrun_memhog \
  >/dev/null

progrun="$build/bin/progrun"
helpers="$build/tests/progrun-helpers"
trivial="$helpers/progrun_exitcode"
memhog="$helpers/progrun_memhog"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Evaluates an arithmetic expression with the given printf format.
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
                                       else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# Figures from a busy machine mean little; say how busy it was.
echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo

# -------- 1. cost of a run ----------------------------------------------------
"$build/bench/runnerbench" "$progrun" "$build/bin/sandboxagent" "$trivial" "$runs"
echo

# -------- 2. accuracy --------------------------------------------------------
# /usr/bin/time -v prints "Elapsed (wall clock) time (h:mm:ss or m:ss): 0:00.19".
time_v() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '
    /Maximum resident set size/ { kb = $2 }
    /Elapsed \(wall clock\)/ {
      n = split($2, part, ":"); s = 0
      for (i = 1; i <= n; ++i) s = s * 60 + part[i]
      secs = s
    }
    END { printf "%d %.3f\n", kb, secs }'
}

progrun_stats() {
  "$progrun" -m 0 -t 600000 --stats "$scratch/stats" "$@" >/dev/null 2>&1 || true
  awk '/time passed:/ { secs = $3 } /peak memory:/ { kb = $3 / 1024 }
       END { printf "%d %.3f\n", kb, secs }' "$scratch/stats"
}

echo "Peak memory and elapsed time: progrun against /usr/bin/time -v (median of $repeat runs)"
printf '%-6s %-8s | %12s %12s %8s | %10s %10s %9s\n' \
  "MiB" "holds" "time -v KB" "progrun KB" "diff %" "time -v s" "progrun s" "diff ms"
for mib in 16 64 256; do
  for hold in 0 500; do
    : >"$scratch/tkb"; : >"$scratch/tms"; : >"$scratch/pkb"; : >"$scratch/pms"
    for ((i = 0; i < repeat; ++i)); do
      read -r kb secs < <(time_v "$memhog" "$mib" "$hold")
      echo "$kb" >>"$scratch/tkb"; calc %d "$secs * 1000" >>"$scratch/tms"; echo >>"$scratch/tms"
      read -r kb secs < <(progrun_stats "$memhog" "$mib" "$hold")
      echo "$kb" >>"$scratch/pkb"; calc %d "$secs * 1000" >>"$scratch/pms"; echo >>"$scratch/pms"
    done
    tkb=$(median <"$scratch/tkb"); pkb=$(median <"$scratch/pkb")
    tms=$(median <"$scratch/tms"); pms=$(median <"$scratch/pms")
    printf '%-6s %-8s | %12d %12d %8s | %10s %10s %+9d\n' \
      "$mib" "${hold} ms" "$tkb" "$pkb" "$(calc %+.2f "($pkb - $tkb) * 100 / $tkb")" \
      "$(calc %.3f "$tms / 1000")" "$(calc %.3f "$pms / 1000")" "$((pms - tms))"
  done
done
