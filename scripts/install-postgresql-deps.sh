#!/usr/bin/env bash
# Installs what the PostgreSQL side of the tests needs, when missing:
# Debian's PostgreSQL server (the tests start private clusters of their own
# in temporary folders) and Qt's QPSQL driver. Called by `make deps`.
set -euo pipefail
cd "$(dirname "$0")"
# Installing the server must not start the cluster Debian makes for it:
# no test uses or touches a system instance.
if ! dpkg-query -W -f='${Status}' postgresql 2>/dev/null | grep -q 'install ok installed' \
  && [ ! -e /usr/sbin/policy-rc.d ] && [ "$(id -u)" -eq 0 ]; then
  printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
  chmod +x /usr/sbin/policy-rc.d
  trap 'rm -f /usr/sbin/policy-rc.d' EXIT
fi
bash ./install-deps.sh postgresql libqt5sql5-psql "$@"
