# Helpers shared by the benchmark and soak scripts (sourced, not run).
# Everything they start listens on 127.0.0.1 only and is stopped by the
# caller's exit trap.

bench_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# A TCP port on the loopback interface that nobody listens on right now.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# Waits up to $2 seconds (default 60) until 127.0.0.1:$1 accepts connections.
wait_port() {
  local port=$1 limit=${2:-60} deadline
  deadline=$((SECONDS + limit))
  until python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()' "$port" 2>/dev/null; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}

# Builds judgeweb and judgectl (which creates the data set's database) in
# $1 (a build directory) when they are missing or stale.
build_judgeweb() {
  local build=$1
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$bench_root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" -j"${JOBS:-2}" --target judgeweb judgectl >/dev/null
}

# Sets JUDGEWEB_BIN and JUDGECTL_BIN: the programs named by the caller, else
# the ones built in $1.
use_judgeweb() {
  if [ -z "${JUDGEWEB_BIN:-}" ] || [ -z "${JUDGECTL_BIN:-}" ]; then
    build_judgeweb "$1"
  fi
  JUDGEWEB_BIN="${JUDGEWEB_BIN:-$1/bin/judgeweb}"
  JUDGECTL_BIN="${JUDGECTL_BIN:-$1/bin/judgectl}"
}

# Starts judgeweb from folder $1 (made by makedata.py) with the program $2;
# sets JUDGEWEB_PID. judgeweb finds etc/config.ini beside its bin directory.
start_judgeweb() {
  local folder=$1 program=$2 port
  mkdir -p "$folder/bin" "$folder/run"
  cp -f "$program" "$folder/bin/judgeweb"
  port=$(sed -n 's/^port=//p' "$folder/etc/config.ini" | head -1)
  XDG_CONFIG_HOME="$folder/config" JUDGEWEB_CONTROL_DIR="$folder/run" \
    "$folder/bin/judgeweb" -e >"$folder/judgeweb.out" 2>&1 &
  JUDGEWEB_PID=$!
  if ! wait_port "$port" 60; then
    echo "judgeweb did not start listening on port $port:" >&2
    tail -20 "$folder/judgeweb.out" >&2
    return 1
  fi
}

# Stops a process started by these scripts, by its id.
stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Starts nginx on 127.0.0.1:$2 serving the document root $3, with its
# configuration and temporary files under $1; sets NGINX_PID.
start_nginx() {
  local dir=$1 port=$2 docroot=$3
  mkdir -p "$dir/tmp"
  cat >"$dir/nginx.conf" <<CONF
daemon off;
worker_processes auto;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
$( [ "$(id -u)" -eq 0 ] && echo "user root;" )
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  keepalive_timeout 65;
  client_body_temp_path $dir/tmp/body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  types { text/css css; application/octet-stream bin; }
  server {
    listen 127.0.0.1:$port;
    root $docroot;
  }
}
CONF
  nginx -e "$dir/error.log" -p "$dir" -c "$dir/nginx.conf" &
  NGINX_PID=$!
  wait_port "$port" 30
}

# Resident memory of a process in KiB.
rss_kib() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}
