#!/usr/bin/env bash
# Every benchmark of the project, one after the other, each printing its own
# table: the web server against nginx (web.sh), the soak and fault runs
# (soak.sh), the template engine and the program runner. A failing part is
# reported and the others still run; the exit status says whether all passed.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build-bench}"

bash "$root/scripts/install-bench-deps.sh" || exit 1

status=0
run_part() {
  local title=$1; shift
  echo
  echo "==== $title"
  if ! "$@"; then
    echo "==== $title: FAILED"
    status=1
  fi
}

run_part "web server: judgeweb and nginx under wrk" bash "$here/web.sh"
run_part "soak and faults" bash "$here/soak.sh"
[ -x "$here/templates/run.sh" ] || [ -f "$here/templates/run.sh" ] && \
  run_part "template engine" bash "$here/templates/run.sh"
[ -f "$here/progrun/run.sh" ] && \
  run_part "program runner" bash "$here/progrun/run.sh" "$BUILD_DIR"
run_part "judging throughput" bash "$here/judged/run.sh" "$BUILD_DIR"
exit $status
