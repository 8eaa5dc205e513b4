# What the tests of scripts/start-database share: a throwaway data folder and
# settings file, and a login over TCP as the clinic's role. Sourced; sets
# root, tmp, VELMORA_PGDATA and VELMORA_INI, and stops the server at exit.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/pg.sh"
[ -n "$(pg_bindir)" ] || { echo "PostgreSQL is not installed"; exit 77; }
# The script does not depend on the engine of the run; once is enough.
[ -z "${VELMORA_TEST_PG:-}" ] || { echo "runs in the SQLite pass only"; exit 77; }

tmp=$(mktemp -d /tmp/velmora-startdb.XXXXXX)
chmod 755 "$tmp"
export VELMORA_PGDATA=$tmp/pgdata VELMORA_INI=$tmp/velmora.ini
trap 'pg_stop "$VELMORA_PGDATA"; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

try() { # try PASSWORD: connects over TCP on $port as the clinic's role
  local pass=$tmp/pgpass
  (umask 077; printf '127.0.0.1:%s:clinic:clerk:%s\n' "$port" "$1" >"$pass")
  PGPASSFILE=$pass PGCONNECT_TIMEOUT=30 "$(pg_bindir)/psql" -w -h 127.0.0.1 -p "$port" -U clerk -d clinic -qAt \
    -c "select extname from pg_extension where extname = 'citext'" 2>&1
}
