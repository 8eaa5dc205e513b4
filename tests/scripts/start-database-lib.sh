# What the tests of scripts/start-database share: a throwaway data folder and
# settings file, a login over TCP as the clinic's role, another program on a
# port. Sourced; sets root, tmp, VELMORA_PGDATA and VELMORA_INI, and stops the
# server and that program at exit.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/pg.sh"
[ -n "$(pg_bindir)" ] || { echo "PostgreSQL is not installed"; exit 77; }
# The script does not depend on the engine of the run; once is enough.
[ -z "${VELMORA_TEST_PG:-}" ] || { echo "runs in the SQLite pass only"; exit 77; }

tmp=$(mktemp -d /tmp/velmora-startdb.XXXXXX)
chmod 755 "$tmp"
export VELMORA_PGDATA=$tmp/pgdata VELMORA_INI=$tmp/velmora.ini
listener=
trap '[ -z "$listener" ] || kill "$listener" 2>/dev/null; pg_stop "$VELMORA_PGDATA"; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

try() { # try PASSWORD [SQL]: connects over TCP on $port as the clinic's role (by default, reads its extension)
  local pass=$tmp/pgpass
  (umask 077; printf '127.0.0.1:%s:clinic:clerk:%s\n' "$port" "$1" >"$pass")
  PGPASSFILE=$pass PGCONNECT_TIMEOUT=30 "$(pg_bindir)/psql" -w -h 127.0.0.1 -p "$port" -U clerk -d clinic -qAt \
    -c "${2:-select extname from pg_extension where extname = 'citext'}" 2>&1
}

listen_on() { # listen_on PORT: another program accepting on 127.0.0.1:PORT alone; sets listener
  command -v python3 >/dev/null || { echo "no python3 for another program's port"; exit 77; }
  python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); time.sleep(300)' "$1" &
  listener=$!
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  fail "nothing listens on 127.0.0.1:$1"
}
stop_listening() { kill "$listener"; wait "$listener" 2>/dev/null || true; listener=; }
running() { pg_as_owner "$(pg_bindir)/pg_ctl" -D "$VELMORA_PGDATA" status >/dev/null 2>&1; }
