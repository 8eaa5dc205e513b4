#!/usr/bin/env bash
# scripts/start-database on a fresh data folder: a random password made,
# stored in the settings and printed once; the server takes it over TCP and
# refuses another; only the local network may connect; the settings found by
# $VELMORA_INI or by the program folder given.
set -euo pipefail
. "$(dirname "$0")/start-database-lib.sh"
port=$(free_port)

printf '[Judge]\nstrfd=01\n[database]\nengine=postgresql\nport=%s\nuser=clerk\nname=clinic\n' "$port" >"$VELMORA_INI"
chmod 644 "$VELMORA_INI"
out=$("$root/scripts/start-database")
password=$(sed -n 's/^password=//p' "$VELMORA_INI")
[ "$(stat -c %a "$VELMORA_INI")" = 600 ] || fail "the settings with the password are readable by others"
[ ${#password} -ge 20 ] || fail "no random password stored: '$password'"
[ "$(grep -c -- "$password" <<<"$out")" = 1 ] || fail "the password is not printed exactly once: $out"
grep -q '^strfd=01$' "$VELMORA_INI" && grep -q '^engine=postgresql$' "$VELMORA_INI" || fail "other settings lost"

hba=$(pg_as_owner cat "$VELMORA_PGDATA/pg_hba.conf" | grep -v '^#' | grep -v '^$')
grep -q '^host all all samenet scram-sha-256$' <<<"$hba" || fail "no samenet line: $hba"
if grep -E '^host' <<<"$hba" | grep -vq 'scram-sha-256'; then fail "a network line without scram: $hba"; fi
if grep -q '0\.0\.0\.0/0' <<<"$hba"; then fail "every address may connect: $hba"; fi
if pg_as_owner grep -q -- "$password" "$VELMORA_PGDATA/server.log"; then fail "the password reached the server log"; fi

got=$(try "$password") || true
[ "$got" = citext ] || fail "the stored password does not log in: $got"
got=$(try "Wq4tLm8vZp2k") && fail "the well-known password logs in"
grep -q 'password authentication failed' <<<"$got" || fail "not refused for its password: $got"

# A second start keeps the password and says nothing of it; the program
# folder named as an argument, relative to the caller, finds the same settings.
pg_stop "$VELMORA_PGDATA"
out=$(cd "$tmp/.." && env -u VELMORA_INI "$root/scripts/start-database" "$(basename "$tmp")")
grep -q "port $port" <<<"$out" || fail "the folder's settings were not read: $out"
if grep -q -- "$password" <<<"$out"; then fail "the password is printed again"; fi
[ "$(sed -n 's/^password=//p' "$VELMORA_INI")" = "$password" ] || fail "the password changed"
echo "ok"
