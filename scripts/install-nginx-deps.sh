#!/usr/bin/env bash
# Installs what the deployment test needs, when missing: Debian's nginx as
# the reverse proxy in front of judgeweb, openssl for its test certificate
# and curl to speak HTTP/2 to it. Called by `make deps`.
set -euo pipefail
cd "$(dirname "$0")"
# Installing nginx must not start a system instance on port 80: the test
# runs its own instance on a loopback port.
if [ ! -x /usr/sbin/nginx ] && [ ! -e /usr/sbin/policy-rc.d ] && [ "$(id -u)" -eq 0 ]; then
  printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
  chmod +x /usr/sbin/policy-rc.d
  trap 'rm -f /usr/sbin/policy-rc.d' EXIT
fi
bash ./install-deps.sh nginx openssl curl "$@"
