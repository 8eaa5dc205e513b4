#!/usr/bin/env bash
# scripts/start-database as a user of another name than postgres (the clinic's
# own).
set -euo pipefail
. "$(dirname "$0")/start-database-lib.sh"
port=$(free_port)
printf '[database]\nengine=postgresql\nport=%s\nuser=clerk\nname=clinic\npassword=s3cret\n' "$port" >"$VELMORA_INI"
trap '[ "$(id -u)" != 0 ] || runuser -u nobody -- "$(pg_bindir)/pg_ctl" -D "$tmp/nobody/pgdata" -m fast -w stop >/dev/null 2>&1 || true
  pg_stop "$VELMORA_PGDATA"; rm -rf "$tmp"' EXIT

# A user of another name: as root the test has nobody run it.
if [ "$(id -u)" = 0 ]; then
  mkdir "$tmp/nobody" && cp -p "$VELMORA_INI" "$tmp/nobody/" && chown -R nobody: "$tmp/nobody"
  out=$(runuser -u nobody -- env HOME="$tmp/nobody" VELMORA_INI="$tmp/nobody/velmora.ini" VELMORA_PGDATA="$tmp/nobody/pgdata" \
    "$root/scripts/start-database" 2>&1) || fail "no start as nobody: $out"
  got=$(try s3cret) || true
  [ "$got" = citext ] || fail "no login to nobody's server: $got"
  runuser -u nobody -- "$(pg_bindir)/pg_ctl" -D "$tmp/nobody/pgdata" -m fast -w stop >/dev/null
fi

echo "ok"
