#!/usr/bin/env bash
# Soak and fault runs against judgeweb on loopback, bounded in time (about
# three minutes with the defaults):
#   1. 64 connections for SOAK_SECONDS against a mix of pages: no failed
#      request, resident memory at the end within a small margin of its
#      level after warm-up, every handler idle again afterwards;
#   2. a judging process updates results while pages are read and users
#      submit: no page fails, no submission is lost;
#   3. "maxThreads" slow clients trickle a body a byte a second: other
#      clients get the 503 reply at once, and service returns within
#      "readTimeout" after the slow clients stop.
#
# Usage: bench/soak.sh
# Environment: BUILD_DIR (default <root>/build-bench), SOAK_SECONDS
#   (default 60), JUDGEWEB_BIN (a judgeweb program to use instead of
#   building one), SPACING (acquisitionSpacing in ms instead of the
#   shipped value), SOAK_PARTS (default "1 2 3": which parts to run),
#   JUDGING_SECONDS (default 30: how long the judging process writes).
# Exit status: non-zero when a check fails.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

build="${BUILD_DIR:-$bench_root/build-bench}"
soak_seconds="${SOAK_SECONDS:-60}"
warmup_seconds=10
max_threads=100
slow_threads=8
slow_timeout_ms=4000
scratch="$(mktemp -d)"
folder="$scratch/contest"
JUDGEWEB_PID=""
cleanup() {
  stop_pid "$JUDGEWEB_PID"
  rm -rf "$scratch"
}
trap cleanup EXIT

use_judgeweb "$build"
spacing_args=()
[ -n "${SPACING:-}" ] && spacing_args=(--spacing "$SPACING")
client="$bench_root/bench/soakclient.py"
failed=0

echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

parts=" ${SOAK_PARTS:-1 2 3} "
runs_part() { [[ "$parts" == *" $1 "* ]]; }

# ---- 1. steady load --------------------------------------------------------
port=$(free_port)
python3 "$bench_root/bench/makedata.py" "$folder" --port "$port" --interval 0 \
  --max-threads "$max_threads" --read-timeout 10000 --judgectl "$JUDGECTL_BIN" \
  "${spacing_args[@]}" >/dev/null
start_judgeweb "$folder" "$JUDGEWEB_BIN"

if runs_part 1; then
  # A browser-like mix: each wrk thread keeps the session cookie it is given.
  cat >"$scratch/mix.lua" <<'LUA'
local paths = { "/", "/problemset", "/problem?id=1001", "/problem?id=1007", "/status",
                "/status?id=user042", "/status?page=5", "/standing", "/small.css",
                "/style.css", "/left", "/faq" }
local n = 0
request = function()
  n = n + 1
  return wrk.format("GET", paths[n % #paths + 1])
end
response = function(status, headers, body)
  local cookie = headers["Set-Cookie"]
  if cookie then
    wrk.headers["Cookie"] = cookie:match("^[^;]+")
  end
end
LUA

  run_mix() {
    wrk -t2 -c64 -d"$1s" --timeout 30s -s "$scratch/mix.lua" "http://127.0.0.1:$port" 2>&1
  }
  errors_of() {
    awk '/Non-2xx or 3xx responses:/ { bad += $NF }
         /Socket errors:/ { for (i = 3; i <= NF; i += 2) bad += $(i + 1) }
         END { print bad + 0 }'
  }

  warm=$(run_mix "$warmup_seconds")
  # wrk leaves its last requests in flight when it stops; the measured run
  # starts once the server has finished them and every handler is free again.
  python3 "$client" handlers "$port" "$max_threads" >/dev/null || failed=1
  rss_warm=$(rss_kib "$JUDGEWEB_PID")
  soak=$(run_mix "$soak_seconds")
  rss_end=$(rss_kib "$JUDGEWEB_PID")
  requests=$(awk '/requests in/ { print $1 }' <<<"$soak")
  rps=$(awk '/^Requests\/sec:/ { print $2 }' <<<"$soak")
  bad=$(errors_of <<<"$soak")
  # The margin allows for allocator and cache slack, not for growth with the
  # number of requests: 5 % of the warm level plus 8 MiB.
  margin=$(( rss_warm / 20 + 8192 ))
  growth=$(( rss_end - rss_warm ))

  echo
  echo "1. steady load: 64 connections, ${soak_seconds} s, page mix"
  printf '   %-34s %s\n' "requests" "$requests ($rps req/s)"
  printf '   %-34s %s\n' "failed requests" "$bad"
  printf '   %-34s %s KiB\n' "resident memory after warm-up" "$rss_warm"
  printf '   %-34s %s KiB (%+d KiB, margin %d KiB)\n' "resident memory at the end" "$rss_end" "$growth" "$margin"
  if [ "$bad" -ne 0 ]; then echo "   FAILED: requests failed"; echo "$soak"; failed=1; fi
  if [ "$growth" -gt "$margin" ]; then echo "   FAILED: memory grew beyond the margin"; failed=1; fi
  python3 "$client" handlers "$port" "$max_threads" | sed 's/^/   /' || failed=1
fi

# ---- 2. the judging program writes while pages are read ---------------------
if runs_part 2; then
  echo
  echo "2. judging process writing the database while pages are read and users submit (${JUDGING_SECONDS:-30} s)"
  python3 "$client" judging "$port" "$folder/judge.db" "${JUDGING_SECONDS:-30}" | sed 's/^/   /' || failed=1
fi
stop_pid "$JUDGEWEB_PID"
JUDGEWEB_PID=""

# ---- 3. slow clients -------------------------------------------------------
if runs_part 3; then
  port=$(free_port)
  python3 "$bench_root/bench/makedata.py" "$folder" --port "$port" --interval 0 \
    --max-threads "$slow_threads" --read-timeout "$slow_timeout_ms" --judgectl "$JUDGECTL_BIN" \
    "${spacing_args[@]}" >/dev/null
  start_judgeweb "$folder" "$JUDGEWEB_BIN"
  echo
  echo "3. $slow_threads slow clients (maxThreads $slow_threads, readTimeout $slow_timeout_ms ms)"
  python3 "$client" slow "$port" "$slow_threads" 8 "$slow_timeout_ms" | sed 's/^/   /' || failed=1
fi

echo
if [ "$failed" -eq 0 ]; then echo "soak: all checks passed"; else echo "soak: FAILED"; fi
exit $failed
