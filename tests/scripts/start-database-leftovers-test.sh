#!/usr/bin/env bash
# scripts/start-database on what an earlier run left: its own server still
# running (with or without the role and database), a data folder that a killed
# initdb left half-made (made anew: no server ever ran on it), and one that
# lost a file after a server kept data in it (left alone, told so).
set -euo pipefail
. "$(dirname "$0")/start-database-lib.sh"
port=$(free_port)
printf '[database]\nengine=postgresql\nport=%s\nuser=clerk\nname=clinic\npassword=s3cret\n' "$port" >"$VELMORA_INI"
sql() { pg_psql "$VELMORA_PGDATA" "$port" "$@"; }

# Its own server running: a second run, or a first run stopped before it made
# the role or the database.
out=$("$root/scripts/start-database") || fail "the first start failed: $out"
for missing in nothing database "role and database"; do
  [ "$missing" = nothing ] || sql postgres "drop database clinic"
  [ "$missing" != "role and database" ] || sql postgres "drop role clerk"
  out=$("$root/scripts/start-database" 2>&1) || fail "running, without $missing: $out"
  grep -q "PostgreSQL is running on port $port " <<<"$out" || fail "running, without $missing, not said: $out"
  got=$(try s3cret) || true
  [ "$got" = citext ] || fail "running, without $missing: no login: $got"
done
# Running on another port than the settings': named both, left running.
other=$(free_port)
sed -i "s/^port=.*/port=$other/" "$VELMORA_INI"
if out=$("$root/scripts/start-database" 2>&1); then fail "a server on port $port taken for $other: $out"; fi
grep -q "port $port" <<<"$out" && grep -q "port $other" <<<"$out" || fail "the two ports are not named: $out"
running || fail "the running server was stopped"
sed -i "s/^port=.*/port=$port/" "$VELMORA_INI"
pg_stop "$VELMORA_PGDATA"

# Left by a killed initdb, or by a run stopped before it wrote the network
# rule: no server ever ran there, so the folder is made anew.
for left in "PG_VERSION alone" "no pg_hba.conf" "no network rule"; do
  rm -rf "$VELMORA_PGDATA"
  if [ "$left" = "PG_VERSION alone" ]; then
    mkdir -m 700 "$VELMORA_PGDATA"
    basename "$(dirname "$(pg_bindir)")" >"$VELMORA_PGDATA/PG_VERSION"
    [ "$(id -u)" != 0 ] || chown -R postgres:postgres "$VELMORA_PGDATA"
  else
    pg_init "$VELMORA_PGDATA" --no-sync --auth-local=trust --auth-host=scram-sha-256 -U postgres
    [ "$left" != "no pg_hba.conf" ] || pg_as_owner rm "$VELMORA_PGDATA/pg_hba.conf"
  fi
  out=$("$root/scripts/start-database" 2>&1) || fail "$left: no start: $out"
  grep -q 'half-made.*making it anew' <<<"$out" || fail "$left: not said made anew: $out"
  pg_as_owner grep -qx 'host all all samenet scram-sha-256' "$VELMORA_PGDATA/pg_hba.conf" || fail "$left: no network rule"
  got=$(try s3cret) || true
  [ "$got" = citext ] || fail "$left: no login: $got"
  pg_stop "$VELMORA_PGDATA"
done

# A folder a server has kept data in is never made anew: told what is
# missing and what to do, and it starts again, data and all, once restored.
out=$("$root/scripts/start-database" 2>&1) || fail "no start: $out"
sql clinic "create table kept(x int)"
pg_stop "$VELMORA_PGDATA"
cp -p "$VELMORA_PGDATA/pg_hba.conf" "$tmp/" && pg_as_owner rm "$VELMORA_PGDATA/pg_hba.conf"
if out=$("$root/scripts/start-database" 2>&1); then fail "started without pg_hba.conf: $out"; fi
grep -q "incomplete (no pg_hba.conf)" <<<"$out" && grep -q "Restore the missing files" <<<"$out" || fail "not told: $out"
if grep -qi 'grep\|making it anew' <<<"$out"; then fail "not told plainly: $out"; fi
running && fail "a server started on the incomplete folder"
cp -p "$tmp/pg_hba.conf" "$VELMORA_PGDATA/"
out=$("$root/scripts/start-database" 2>&1) || fail "no start once restored: $out"
[ "$(sql clinic "select count(*) from kept")" = 0 ] || fail "the data was not kept"
echo "ok"
