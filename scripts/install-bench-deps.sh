#!/usr/bin/env bash
# Installs what the benchmarks and the soak script need, when missing:
# wrk as the load generator, nginx as the reference file server, perf and
# valgrind for profiles, GNU time, sqlite3 and python3 for the data set.
set -euo pipefail
cd "$(dirname "$0")"
# nginx must not start a system instance on port 80 while it is installed:
# the benchmarks run their own instance on a loopback port.
if [ ! -x /usr/sbin/nginx ] && [ ! -e /usr/sbin/policy-rc.d ] && [ "$(id -u)" -eq 0 ]; then
  printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
  chmod +x /usr/sbin/policy-rc.d
  trap 'rm -f /usr/sbin/policy-rc.d' EXIT
fi
bash ./install-deps.sh wrk nginx linux-perf valgrind time sqlite3 python3 "$@"
