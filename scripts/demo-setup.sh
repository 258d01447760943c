#!/usr/bin/env bash
# Builds the demo folder with judgectl, the way an organiser sets up a
# contest (README "Run your own contest"), and prints its logins.
#
# Usage: demo-setup.sh FOLDER
# Environment: JUDGECTL (default build/bin/judgectl), DEMO_HOST, DEMO_PORT,
# DEMO_TEMPLATES, DEMO_DOCROOT, DEMO_STRICT_RULES, DEMO_REGISTRATION
# (judgeweb's config.ini; defaults: 127.0.0.1, 8080, the shipped
# etc/templates and etc/docroot, true: the demo runs a contest by the strict
# rules, and before-match: contestants register before the match, not while
# it runs).
#
# FOLDER gets:
#   judge.db                    the judge database
#   config/Plumex/OrvakOJ.conf  the settings store (programs run with
#                               XDG_CONFIG_HOME=FOLDER/config)
#   admin-login.txt             the generated logins, readable by the owner only
#   etc/config.ini              judgeweb's configuration
# The data is made once; later runs keep it and rewrite only config.ini.
# Standard output is the summary: "created|reused FOLDER", then
# admin=, admin_password=, contestants=, contestant_password= lines.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$1"
folder="$(cd "$1" && pwd)"
judgectl="${JUDGECTL:-$root/build/bin/judgectl}"
host="${DEMO_HOST:-127.0.0.1}"
port="${DEMO_PORT:-8080}"
templates="${DEMO_TEMPLATES:-$root/etc/templates}"
docroot="${DEMO_DOCROOT:-$root/etc/docroot}"
strict="${DEMO_STRICT_RULES:-true}"
registration="${DEMO_REGISTRATION:-before-match}"

# The settings store of this folder only; a real user's is never touched.
export XDG_CONFIG_HOME="$folder/config"

admin=admin
contestants=(zhangsan 李四 wang_wu alice bob2024)

# judgectl prints its data (generated passwords) on standard output; here
# everything it says goes to standard error, keeping the summary clean.
ctl() { "$judgectl" "$@" >&2; }

create() {
  # A run that was interrupted left no marker: start again from nothing.
  rm -f "$folder/judge.db" "$folder/judge.db-wal" "$folder/judge.db-shm" \
    "$folder/admin-login.txt" "$XDG_CONFIG_HOME/Plumex/OrvakOJ.conf"
  ctl init "$folder/judge.db"
  ctl problem import --id 1001 "$root"/examples/0*/
  ctl match set 1001,1002,1003,1004,1005
  local admin_password contestant_password name
  admin_password="$("$judgectl" user add "$admin" | cut -d, -f2-)"
  # One password for every demo contestant, so a visitor needs to note only one.
  contestant_password="$("$judgectl" user add "${contestants[0]}" | cut -d, -f2-)"
  for name in "${contestants[@]:1}"; do
    printf '%s\n' "$contestant_password" | ctl user add "$name" --password-file -
  done
  ctl settings set admin "$admin"
  ctl settings set match_mode 2
  ctl settings set interval_second 10
  ctl compilers detect
  (
    umask 077
    printf 'admin=%s\nadmin_password=%s\ncontestants=%s\ncontestant_password=%s\n' \
      "$admin" "$admin_password" "$(IFS=,; echo "${contestants[*]}")" "$contestant_password" \
      >"$folder/admin-login.txt"
  )
  touch "$folder/.demo-ready"
}

write_config() {
  mkdir -p "$folder/etc"
  cat >"$folder/etc/config.ini" <<CONF
; judgeweb configuration of this demo folder, rewritten by every demo run.

[listener]
host=$host
port=$port
minThreads=2
maxThreads=50
cleanupInterval=60000
readTimeout=10000
keepAliveTimeout=5000
; The demo is no NAT room: one address holds at most 20 of the 50 threads.
maxConnectionsPerAddress=20
maxRequestSize=16000
maxMultiPartSize=1000000

[sessions]
expirationTime=3600000
cookieName=sessionid
cookiePath=/

[files]
path=$docroot
encoding=UTF-8
maxAge=60000
cacheTime=60000

[templates]
path=$templates
suffix=.tpl
encoding=UTF-8
language=zh
cacheTime=60000

[contest]
strictRules=$strict
maxProgramSize=262144
registration=$registration

[login]
maxFailuresPerNameAndAddress=5
maxFailuresPerAddress=50
lockSeconds=30

[database]
; As etc/config.ini ships it, where the reason is given.
acquisitionSpacing=0
resultsMaxAge=500

[logging]
fileName=../judgeweb.log
minLevel=WARNING
bufferSize=100
maxSize=1000000
maxBackups=2
msgFormat={timestamp} {type} {clientAddress} {currentUser} {msg}
CONF
}

if [ -f "$folder/.demo-ready" ]; then
  state=reused
else
  create
  state=created
fi
write_config
echo "$state $folder"
cat "$folder/admin-login.txt"
