#!/usr/bin/env bash
# Web benchmark: wrk against judgeweb on loopback, keep-alive, for static
# files and the database-backed pages of a large contest (500 users,
# 12 problems, 20,000 submissions, maxThreads 200, the shipped templates and
# the shipped [database] settings), and nginx serving the same files as the
# yardstick, all in one run. Then an overload run: the database pages at
# twice the 64 connections of the table while one client measures how fast
# a static file and the cached problem page are still served. Prints the
# full table, the summary the speed issue uses, the overload figures and
# judgeweb's resident memory after everything.
#
# Usage: bench/web.sh
# Environment: BUILD_DIR (default <root>/build-bench), DURATION (default 5),
#   CONNECTIONS (default "1 16 64"), OVERLOAD_SECONDS (default 10),
#   BENCH_DIR (data folder, default a scratch directory removed at the end),
#   JUDGEWEB_BIN (a judgeweb program to measure instead of building one),
#   SPACING (acquisitionSpacing in ms instead of the shipped value),
#   PAGES_AT_ONCE (pagesAtOnce instead of the built-in value).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

build="${BUILD_DIR:-$bench_root/build-bench}"
duration="${DURATION:-5}"
overload_seconds="${OVERLOAD_SECONDS:-10}"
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
max_threads=200
config_args=()
[ -n "${SPACING:-}" ] && config_args=(--spacing "$SPACING")
[ -n "${PAGES_AT_ONCE:-}" ] && config_args+=(--pages-at-once "$PAGES_AT_ONCE")
python3 "$bench_root/bench/makedata.py" "$folder" --port "$web_port" --max-threads "$max_threads" \
  --judgectl "$JUDGECTL_BIN" "${config_args[@]}" >/dev/null
spacing=$(sed -n '/^\[database\]/,/^\[/s/^acquisitionSpacing=//p' "$folder/etc/config.ini")
# nginx workers read the files under the same folder.
chmod a+rx "$scratch" "$folder" "$folder/docroot"
start_judgeweb "$folder" "$JUDGEWEB_BIN"
nginx_port=$(free_port)
start_nginx "$scratch/nginx" "$nginx_port" "$folder/docroot"

web="http://127.0.0.1:$web_port"
ngx="http://127.0.0.1:$nginx_port"
# name | url
targets=(
  "small file (cached)|$web/small.css"
  "nginx small file|$ngx/small.css"
  "1 MiB file (streamed)|$web/big.bin"
  "nginx 1 MiB file|$ngx/big.bin"
  "/problem?id= (web cache)|$web/problem?id=1003"
  "/problemset|$web/problemset"
  "/status|$web/status"
  "/status?id=user042|$web/status?id=user042"
  "/status?id=&p= filtered|$web/status?id=user042&p=1003"
  "/standing|$web/standing"
)

# Every page once, so the caches are warm and a broken page shows up here.
for entry in "${targets[@]}"; do
  IFS='|' read -r name url <<<"$entry"
  code=$(curl -s -o /dev/null -w '%{http_code}' "$url")
  [ "$code" = 200 ] || { echo "warm-up: $name answered $code" >&2; exit 1; }
done
rss_start=$(rss_kib "$JUDGEWEB_PID")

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

declare -A rate p50s p99s
printf 'Load average at start: %s on %s cores; %s s per run, keep-alive, loopback;\n' \
  "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)" "$duration"
printf 'judgeweb with maxThreads %s, acquisitionSpacing %s ms, pagesAtOnce %s\n\n' \
  "$max_threads" "$spacing" "${PAGES_AT_ONCE:-built in (twice the processors)}"
printf '%-28s %6s %10s %9s %9s %7s\n' "target" "conns" "req/s" "p50 ms" "p99 ms" "errors"
for entry in "${targets[@]}"; do
  IFS='|' read -r name url <<<"$entry"
  for c in "${connections[@]}"; do
    threads=$(( c < 2 ? c : 2 ))
    read -r rps p50 p99 bad < <(wrk -t"$threads" -c"$c" -d"${duration}s" --timeout 10s --latency "$url" 2>&1 | parse_wrk)
    rate["$name|$c"]=$rps
    p50s["$name|$c"]=$p50
    p99s["$name|$c"]=$p99
    printf '%-28s %6s %10s %9s %9s %7s\n' "$name" "$c" "$rps" "$p50" "$p99" "$bad"
  done
done

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }'
}
# 1234.5 -> 1,235
thousands() {
  awk -v v="$1" 'BEGIN { s = sprintf("%d", v + 0.5); r = "";
    while (length(s) > 3) { r = "," substr(s, length(s) - 2) r; s = substr(s, 1, length(s) - 3) }
    print s r }'
}
last=${connections[${#connections[@]}-1]}

echo
echo "Summary (req/s; the last column: req/s (p50 / p99); static files against nginx in the same run)"
printf '| page | %s conn | %s conns | %s conns (p50 / p99) |\n' "${connections[@]}"
echo "|---|---|---|---|"
for row in "small static file|small file (cached)|nginx small file" \
           "1 MiB file|1 MiB file (streamed)|nginx 1 MiB file" \
           "/problem?id= (web cache)|/problem?id= (web cache)|" \
           "/problemset|/problemset|" \
           "/status|/status|" \
           "/status?id=…|/status?id=user042|" \
           "/standing|/standing|"; do
  IFS='|' read -r label ours theirs <<<"$row"
  cells=()
  for c in "${connections[@]}"; do
    cell="$(thousands "${rate[$ours|$c]}")"
    [ -n "$theirs" ] && [ "$c" -gt 1 ] && cell="$cell ($(ratio "${rate[$ours|$c]}" "${rate[$theirs|$c]}") of nginx)"
    [ "$c" = "$last" ] && cell="$cell (${p50s[$ours|$c]} ms / ${p99s[$ours|$c]} ms)"
    cells+=("$cell")
  done
  printf '| %s | %s | %s | %s |\n' "$label" "${cells[@]}"
done

# ---- overload ---------------------------------------------------------------
# The database pages with twice the connections of the last column, while
# one client at a time asks for a static file and the cached problem page.
cat >"$scratch/pages.lua" <<'LUA'
local paths = { "/status", "/status?id=user042", "/problemset", "/standing", "/status?page=3" }
local n = 0
request = function()
  n = n + 1
  return wrk.format("GET", paths[n % #paths + 1])
end
LUA
overload=$((2 * last))
echo
echo "Overload: the database pages (status, filtered status, problem set, standings) with"
echo "$overload connections for ${overload_seconds} s; meanwhile one client each for a static file and the"
echo "cached problem page"
wrk -t2 -c"$overload" -d"${overload_seconds}s" --timeout 10s --latency -s "$scratch/pages.lua" "$web" >"$scratch/overload.txt" 2>&1 &
load_pid=$!
sleep 1
probe_seconds=$((overload_seconds - 2))
wrk -t1 -c1 -d"${probe_seconds}s" --timeout 10s --latency "$web/small.css" >"$scratch/probe-file.txt" 2>&1 &
file_pid=$!
wrk -t1 -c1 -d"${probe_seconds}s" --timeout 10s --latency "$web/problem?id=1003" >"$scratch/probe-page.txt" 2>&1
wait "$file_pid" "$load_pid"
printf '%-34s %10s %9s %9s %7s\n' "" "req/s" "p50 ms" "p99 ms" "errors"
for entry in "database pages, $overload conns|overload" "static file, 1 conn|probe-file" \
             "cached problem page, 1 conn|probe-page"; do
  IFS='|' read -r name file <<<"$entry"
  read -r rps p50 p99 bad < <(parse_wrk <"$scratch/$file.txt")
  printf '%-34s %10s %9s %9s %7s\n' "$name" "$rps" "$p50" "$p99" "$bad"
done
# The 503 reply counts among the errors above (non-2xx).

# ---- memory -----------------------------------------------------------------
# Requests still in flight when wrk stopped finish first.
sleep 5
rss_end=$(rss_kib "$JUDGEWEB_PID")
echo
printf 'judgeweb resident memory: %d MB after the warm-up, %d MB after the whole benchmark (maxThreads %s)\n' \
  $((rss_start / 1024)) $((rss_end / 1024)) "$max_threads"
