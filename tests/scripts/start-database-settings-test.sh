#!/usr/bin/env bash
# scripts/start-database reads [database] as the program does: a port the
# program refuses is refused before anything is made, naming the setting; a
# password or port with blanks around it means what it means to the program.
# A data folder whose role or database is missing gets them at the next start.
set -euo pipefail
. "$(dirname "$0")/start-database-lib.sh"

# Ports the program refuses: nothing is made, and the message names the setting.
for bad in abc "" 0 70000 123456 "12 34" "-5" "0x50"; do
  printf '[database]\nengine=postgresql\nport=%s\n' "$bad" >"$VELMORA_INI"
  if out=$("$root/scripts/start-database" 2>&1); then fail "port='$bad' was taken: $out"; fi
  grep -qF "port=$bad " <<<"$out" || fail "port='$bad' is not named: $out"
  grep -qF "$VELMORA_INI" <<<"$out" || fail "the settings file is not named: $out"
  [ ! -e "$VELMORA_PGDATA" ] || fail "port='$bad' made the data folder"
done

# As the program reads them: the first [database] section, found with blanks
# around its name; keys and values without the blanks around them; comments
# and a later section of the same name ignored; CRLF line ends.
port=$(free_port)
printf '; port=1\r\n[ Database ]\r\n# port=2\r\nengine = postgresql\r\n  port =  %s  \r\nuser=clerk\r\nname=clinic\r\npassword =  s3cret pass  \r\n[database]\r\nport=3\r\n' \
  "$port" >"$VELMORA_INI"
out=$("$root/scripts/start-database") || fail "the first start failed: $out"
grep -q "port $port " <<<"$out" || fail "not on the port of the settings: $out"

got=$(try "s3cret pass") || true
[ "$got" = citext ] || fail "the password without its blanks does not log in: $got"

# A folder left without its database, or without role and database (a first
# start cut short), is set up at the next start, with the stored password.
for missing in database "role and database"; do
  pg_psql "$VELMORA_PGDATA" "$port" postgres "drop database clinic"
  [ "$missing" = database ] || pg_psql "$VELMORA_PGDATA" "$port" postgres "drop role clerk"
  pg_stop "$VELMORA_PGDATA"
  out=$("$root/scripts/start-database") || fail "no start without the $missing: $out"
  got=$(try "s3cret pass") || true
  [ "$got" = citext ] || fail "the $missing was not made again: $got ($out)"
done
echo "ok"
