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
if pg_as_owner grep -rq -- "$password" "$VELMORA_PGDATA/server.log" "$VELMORA_PGDATA/log"; then fail "the password reached the server log"; fi

got=$(try "$password") || true
[ "$got" = citext ] || fail "the stored password does not log in: $got"
got=$(try "Wq4tLm8vZp2k") && fail "the well-known password logs in"
grep -q 'password authentication failed' <<<"$got" || fail "not refused for its password: $got"

# A workstation that vanishes has its session, and its locks, ended within a
# minute; the log goes to a file a weekday, each emptied when its day returns.
# A clinic's own value is kept, and a folder without the settings (an earlier
# version's, its server running) gets them at the next run.
settings="select string_agg(name || '=' || setting, ' ' order by name) from pg_settings where name in ('client_connection_check_interval',
  'log_truncate_on_rotation', 'logging_collector', 'tcp_keepalives_count', 'tcp_keepalives_idle', 'tcp_keepalives_interval', 'tcp_user_timeout')"
want="client_connection_check_interval=10000 log_truncate_on_rotation=on logging_collector=on tcp_keepalives_count=3 tcp_keepalives_idle=20 tcp_keepalives_interval=5 tcp_user_timeout=30000"
got=$(try "$password" "$settings") || true
[ "$got" = "$want" ] || fail "the server's settings: $got"
ls "$VELMORA_PGDATA/log/server-"*.log >/dev/null || fail "no log under log/"
pg_as_owner sed -i -e '/^tcp_keepalives_count = /d' -e 's/^tcp_keepalives_idle = .*/tcp_keepalives_idle = 15/' "$VELMORA_PGDATA/postgresql.conf"
out=$("$root/scripts/start-database") || fail "no rerun: $out"
got=$(try "$password" "$settings") || true
[ "$got" = "${want/tcp_keepalives_idle=20/tcp_keepalives_idle=15}" ] || fail "the settings after a rerun on the running server: $got"

# A second start keeps the password and says nothing of it; the program
# folder named as an argument, relative to the caller, finds the same settings.
pg_stop "$VELMORA_PGDATA"
out=$(cd "$tmp/.." && env -u VELMORA_INI "$root/scripts/start-database" "$(basename "$tmp")")
grep -q "port $port" <<<"$out" || fail "the folder's settings were not read: $out"
if grep -q -- "$password" <<<"$out"; then fail "the password is printed again"; fi
[ "$(sed -n 's/^password=//p' "$VELMORA_INI")" = "$password" ] || fail "the password changed"
echo "ok"
