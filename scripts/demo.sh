#!/usr/bin/env bash
# Runs judgeweb and judged on a demo folder: installs what is missing,
# builds, creates demo/ on the first run with judgectl alone
# (scripts/demo-setup.sh: judge database, the example problems with their
# tests, the match, accounts with generated passwords, compilers, settings)
# and reuses it later, then serves and judges until interrupted.
#
# Environment: BUILD_DIR (default build), DEMO_DIR (default demo),
# DEMO_HOST (default 127.0.0.1), DEMO_PORT (default 8080; a busy port is
# replaced by a free one).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build_dir="${BUILD_DIR:-build}"
demo_dir="${DEMO_DIR:-demo}"
host="${DEMO_HOST:-127.0.0.1}"
port="${DEMO_PORT:-8080}"

bash scripts/install-deps.sh python3

# Only the programs the demo runs, never the test suites (make test builds
# those); an earlier build is brought up to date.
[ -f "$build_dir/CMakeCache.txt" ] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j"$(nproc)" --target judgeweb judgectl judged progrun sandboxagent

port="$(python3 - "$host" "$port" <<'EOF'
import socket, sys
host, port = sys.argv[1], int(sys.argv[2])
def free(p):
    s = socket.socket()
    try:
        s.bind((host, p))
        return True
    except OSError:
        return False
    finally:
        s.close()
if not free(port):
    s = socket.socket(); s.bind((host, 0)); port = s.getsockname()[1]; s.close()
print(port)
EOF
)"

judgectl="$(cd "$build_dir" && pwd)/bin/judgectl"
summary="$(JUDGECTL="$judgectl" DEMO_HOST="$host" DEMO_PORT="$port" \
  bash scripts/demo-setup.sh "$demo_dir")"
demo_abs="$(cd "$demo_dir" && pwd)"
login() { printf '%s\n' "$summary" | grep "^$1=" | cut -d= -f2-; }

# judgeweb finds its config.ini in ../etc beside its own directory, so the
# demo runs a copy of the program from demo/bin with demo/etc/config.ini.
mkdir -p "$demo_abs/bin" "$demo_abs/run"
cp -f "$build_dir/bin/judgeweb" "$demo_abs/bin/judgeweb"

shown_host="$host"
[ -z "$shown_host" ] || [ "$shown_host" = "0.0.0.0" ] && shown_host="127.0.0.1"
cat <<EOF

  Orvak 评测系统 demo ($(printf '%s\n' "$summary" | head -1))

  Open:            http://$shown_host:$port/
  Administrator:   $(login admin)   password: $(login admin_password)
  Contestants:     $(login contestants)   password: $(login contestant_password)
  Log file:        $demo_abs/judgeweb.log
  Judge log:       $demo_abs/judged.log

  Press Ctrl+C to stop.

EOF

# The judge settings are read from demo/config only; a real user's settings
# store is never touched.
export XDG_CONFIG_HOME="$demo_abs/config"
export JUDGEWEB_CONTROL_DIR="$demo_abs/run"

# ---- The judge -----------------------------------------------------------
# judged judges what the pages store: in the background, with the same
# settings store, in a session of its own (Ctrl+C stops judgeweb; the trap
# then asks judged once, so it can give an unfinished submission back), and
# it stops with the demo. Where the kernel offers no sandbox, the demo
# judges without isolation only when it listens on this machine alone.
# ---------------------------------------------------------------------------
judged="$(cd "$build_dir" && pwd)/bin/judged"
judged_args=()
if ! probe="$("$judged" --once 2>&1)"; then
  local_only=""
  case "$host" in 127.* | localhost | ::1) local_only=yes ;; esac
  if grep -q "cannot set up the sandbox" <<<"$probe" && [ -n "$local_only" ]; then
    judged_args+=(--no-sandbox)
    echo "  No sandbox on this machine: judging WITHOUT isolation (the demo listens on $host only)."
  else
    printf '%s\n' "$probe" >&2
    echo "  judged cannot start (see above): submissions will wait unjudged." >&2
    judged=""
  fi
fi
judged_pid=""
if [ -n "$judged" ]; then
  setsid "$judged" "${judged_args[@]}" 2>>"$demo_abs/judged.log" &
  judged_pid=$!
fi
stop_judge() {
  if [ -n "$judged_pid" ]; then
    kill -TERM "$judged_pid" 2>/dev/null || true
    wait "$judged_pid" 2>/dev/null || true
  fi
}
trap stop_judge EXIT

"$demo_abs/bin/judgeweb" -e
