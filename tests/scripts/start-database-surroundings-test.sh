#!/usr/bin/env bash
# scripts/start-database tripped by its surroundings: a data folder whose path
# has a space; a start that fails (told in the server log's own words); two
# runs at once on one new folder (they take turns); a rerun after a run that
# made the password and stopped before the database (it says where the
# password is); as root, a data folder in a home closed to others (told what
# to do).
set -euo pipefail
. "$(dirname "$0")/start-database-lib.sh"
port=$(free_port)
spaced="$tmp/a folder/pgdata" together=$tmp/together/pgdata
trap '[ -z "$listener" ] || kill "$listener" 2>/dev/null; for d in "$spaced" "$together" "$VELMORA_PGDATA"; do pg_stop "$d"; done; rm -rf "$tmp"' EXIT
printf '[database]\nengine=postgresql\nport=%s\nuser=clerk\nname=clinic\n' "$port" >"$VELMORA_INI"

# A space in the data folder's path.
out=$(VELMORA_PGDATA=$spaced "$root/scripts/start-database" 2>&1) || fail "no start in a folder with a space: $out"
password=$(sed -n 's/^password=//p' "$VELMORA_INI")
got=$(try "$password") || true
[ "$got" = citext ] || fail "no login in a folder with a space: $got"
pg_stop "$spaced"

# A start that fails says why in the server's words.
echo "shared_buffers = nonsense" | pg_as_owner tee -a "$spaced/postgresql.conf" >/dev/null
if out=$(VELMORA_PGDATA=$spaced "$root/scripts/start-database" 2>&1); then fail "started with a broken setting: $out"; fi
grep -q 'shared_buffers' <<<"$out" || fail "the server's reason is not shown: $out"
pg_as_owner sed -i '/^shared_buffers = nonsense$/d' "$spaced/postgresql.conf"

# The role made and the password stored, the database not (the disk was
# full): the rerun that makes the database says where the password is.
VELMORA_PGDATA=$spaced "$root/scripts/start-database" >/dev/null 2>&1 || fail "no start"
pg_psql "$spaced" "$port" postgres "drop database clinic"
pg_stop "$spaced"
out=$(VELMORA_PGDATA=$spaced "$root/scripts/start-database" 2>&1) || fail "no rerun: $out"
grep -q -- "password= of $VELMORA_INI" <<<"$out" || fail "the rerun does not say where the password is: $out"
pg_stop "$spaced"

# Two runs at once on one new folder: one waits for the other, both end well.
sed -i '/^password=/d' "$VELMORA_INI"
VELMORA_PGDATA=$together "$root/scripts/start-database" >"$tmp/one.out" 2>&1 & one=$!
VELMORA_PGDATA=$together "$root/scripts/start-database" >"$tmp/two.out" 2>&1 & two=$!
wait "$one" || fail "the first of two runs failed: $(cat "$tmp/one.out")"
wait "$two" || fail "the second of two runs failed: $(cat "$tmp/two.out")"
cat "$tmp/one.out" "$tmp/two.out" | grep -q 'waiting for it' || fail "neither waited: $(cat "$tmp/one.out" "$tmp/two.out")"
got=$(try "$(sed -n 's/^password=//p' "$VELMORA_INI")") || true
[ "$got" = citext ] || fail "no login after two runs at once: $got"
pg_stop "$together"

# As root, the default folder in a home closed to other users.
if [ "$(id -u)" = 0 ]; then
  mkdir -m 700 "$tmp/home"
  if out=$(env -u VELMORA_PGDATA HOME=$tmp/home "$root/scripts/start-database" 2>&1); then fail "started in a closed home: $out"; fi
  grep -q 'VELMORA_PGDATA=' <<<"$out" && grep -q 'postgres' <<<"$out" || fail "not told what to do: $out"
fi
echo "ok"
