#!/usr/bin/env bash
# scripts/start-database with its port taken on IPv4 by another program (the
# server would start on IPv6 alone, the workstations reaching that program):
# it fails naming the port, the first time as when its own server was left
# running so, and the folder has its network configuration from before the
# first start. Once the port is free it starts and finishes its set-up.
set -euo pipefail
. "$(dirname "$0")/start-database-lib.sh"
port=$(free_port)
printf '[database]\nengine=postgresql\nport=%s\nuser=clerk\nname=clinic\npassword=s3cret\n' "$port" >"$VELMORA_INI"
taken() { # taken WHEN: the run fails naming the port, and never says it runs
  local out
  if out=$("$root/scripts/start-database" 2>&1); then fail "$1: ran with port $port taken: $out"; fi
  grep -q "[Pp]ort $port " <<<"$out" || fail "$1: the port is not named: $out"
  if grep -q "is running on port" <<<"$out"; then fail "$1: said running: $out"; fi
}

listen_on "$port"
taken "a first start"
running && fail "the server was left running on the other program's port"
pg_as_owner grep -qx 'host all all samenet scram-sha-256' "$VELMORA_PGDATA/pg_hba.conf" || fail "no network rule before the first start"
pg_as_owner grep -qx "listen_addresses = '\*'" "$VELMORA_PGDATA/postgresql.conf" || fail "no listen addresses before the first start"

# Its server left running on IPv6 alone, as an earlier version left it.
if pg_start "$VELMORA_PGDATA" "$port" '*' 2>/dev/null; then
  taken "its server left running"
  running || fail "a server it did not start was stopped"
  stop_listening
  taken "its server running without its IPv4 side"
  pg_stop "$VELMORA_PGDATA"
else
  echo "no IPv6 here: the server does not start beside the other program"
  stop_listening
fi

out=$("$root/scripts/start-database" 2>&1) || fail "no start once the port is free: $out"
got=$(try s3cret) || true
[ "$got" = citext ] || fail "no login once the port is free: $got"
echo "ok"
