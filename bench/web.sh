#!/usr/bin/env bash
# Web benchmark: wrk against judgeweb on loopback, keep-alive, for static
# files and the database-backed pages of a large contest (500 users,
# 12 problems, 20,000 submissions), and nginx serving the same files as the
# yardstick. Prints one table; each run is short (DURATION seconds).
#
# Usage: bench/web.sh
# Environment: BUILD_DIR (default <root>/build-bench), DURATION (default 5),
#   CONNECTIONS (default "1 16 64"), BENCH_DIR (data folder, default a
#   scratch directory removed at the end), JUDGEWEB_BIN (a judgeweb
#   program to measure instead of building one).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

build="${BUILD_DIR:-$bench_root/build-bench}"
duration="${DURATION:-5}"
connections=(${CONNECTIONS:-1 16 64})
scratch="$(mktemp -d)"
folder="${BENCH_DIR:-$scratch/contest}"
JUDGEWEB_PID=""
NGINX_PID=""
cleanup() {
  stop_pid "$JUDGEWEB_PID"
  stop_pid "$NGINX_PID"
  rm -rf "$scratch"
}
trap cleanup EXIT

use_judgeweb "$build"
web_port=$(free_port)
python3 "$bench_root/bench/makedata.py" "$folder" --port "$web_port" >/dev/null
# nginx workers read the files under the same folder.
chmod a+rx "$scratch" "$folder" "$folder/docroot"
start_judgeweb "$folder" "$JUDGEWEB_BIN"
nginx_port=$(free_port)
start_nginx "$scratch/nginx" "$nginx_port" "$folder/docroot"

web="http://127.0.0.1:$web_port"
ngx="http://127.0.0.1:$nginx_port"
# name | url | database handles per request (see the page controllers)
targets=(
  "small file (cached)|$web/small.css|0"
  "1 MiB file (streamed)|$web/big.bin|0"
  "nginx small file|$ngx/small.css|0"
  "nginx 1 MiB file|$ngx/big.bin|0"
  "/problem?id= (web cache)|$web/problem?id=1003|0"
  "/problemset|$web/problemset|1"
  "/status first page|$web/status|2"
  "/status?id=&p= filtered|$web/status?id=user042&p=1003|2"
  "/standing|$web/standing|2"
)

# Every page once, so the caches are warm and a broken page shows up here.
for entry in "${targets[@]}"; do
  IFS='|' read -r name url _ <<<"$entry"
  code=$(curl -s -o /dev/null -w '%{http_code}' "$url")
  [ "$code" = 200 ] || { echo "warm-up: $name answered $code" >&2; exit 1; }
done

# wrk prints latencies as 812.00us, 1.52ms or 1.02s: all in milliseconds.
parse_wrk() {
  awk '
    function ms(v) {
      if (v ~ /us$/) return substr(v, 1, length(v) - 2) / 1000
      if (v ~ /ms$/) return substr(v, 1, length(v) - 2) + 0
      if (v ~ /s$/)  return substr(v, 1, length(v) - 1) * 1000
      return v + 0
    }
    $1 == "50%" { p50 = ms($2) }
    $1 == "99%" { p99 = ms($2) }
    /^Requests\/sec:/ { rps = $2 }
    /Non-2xx or 3xx responses:/ { bad += $NF }
    /Socket errors:/ { for (i = 3; i <= NF; i += 2) bad += $(i + 1) }
    END { printf "%.1f %.2f %.2f %d\n", rps, p50, p99, bad }'
}

declare -A rate
printf 'Load average at start: %s on %s cores; %s s per run, keep-alive, loopback\n\n' \
  "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)" "$duration"
printf '%-28s %6s %10s %9s %9s %7s\n' "target" "conns" "req/s" "p50 ms" "p99 ms" "errors"
for entry in "${targets[@]}"; do
  IFS='|' read -r name url handles <<<"$entry"
  for c in "${connections[@]}"; do
    threads=$(( c < 2 ? c : 2 ))
    read -r rps p50 p99 bad < <(wrk -t"$threads" -c"$c" -d"${duration}s" --timeout 10s --latency "$url" 2>&1 | parse_wrk)
    rate["$name|$c"]=$rps
    printf '%-28s %6s %10s %9s %9s %7s\n' "$name" "$c" "$rps" "$p50" "$p99" "$bad"
  done
done

echo
echo "judgeweb against nginx for static files (requests per second, judgeweb / nginx)"
printf '%-22s' "file"; for c in "${connections[@]}"; do printf ' %10s' "c=$c"; done; echo
for file in "small file (cached)|nginx small file" "1 MiB file (streamed)|nginx 1 MiB file"; do
  IFS='|' read -r ours theirs <<<"$file"
  printf '%-22s' "${ours% (*}"
  for c in "${connections[@]}"; do
    printf ' %10s' "$(awk -v a="${rate[$ours|$c]}" -v b="${rate[$theirs|$c]}" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }')"
  done
  echo
done

echo
echo "Database pool spacing: every handle acquisition waits until 10 ms have passed"
echo "since the previous one anywhere in the process, so at most 100 acquisitions"
echo "per second. A page that takes h handles per request is bound to 100/h req/s:"
printf '%-28s %8s %10s %16s %12s\n' "page" "handles" "bound/s" "best measured/s" "of bound"
for entry in "${targets[@]}"; do
  IFS='|' read -r name url handles <<<"$entry"
  [ "$handles" -gt 0 ] || continue
  best=0
  for c in "${connections[@]}"; do
    best=$(awk -v a="$best" -v b="${rate[$name|$c]}" 'BEGIN { print (b > a ? b : a) }')
  done
  printf '%-28s %8s %10s %16s %11s%%\n' "$name" "$handles" "$((100 / handles))" "$best" \
    "$(awk -v a="$best" -v h="$handles" 'BEGIN { printf "%.0f", a * h }')"
done
