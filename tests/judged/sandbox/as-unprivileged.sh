#!/bin/sh
# Runs a test as the unprivileged user 65534 when the tests run as root, the
# way judged runs as an ordinary user. Elsewhere the normal run is this run
# already, and the test is skipped (status 77).
[ "$(id -u)" -eq 0 ] || exit 77
command -v setpriv >/dev/null 2>&1 || { echo "setpriv (util-linux) is missing" >&2; exit 77; }
exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
