# Helpers to run a PostgreSQL server of our own from Debian's binaries.
# initdb refuses to run as root, so as root the server runs as "postgres".

pg_bindir() {
  ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1
}

pg_as_owner() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# pg_init DIR [initdb options...]
pg_init() {
  local dir=$1; shift
  mkdir -p "$dir"
  if [ "$(id -u)" = 0 ]; then chown postgres:postgres "$dir"; fi
  chmod 700 "$dir"
  pg_as_owner "$(pg_bindir)/initdb" -D "$dir" -E UTF8 --locale=C.UTF-8 "$@" >/dev/null
}

# pg_start DIR PORT LISTEN
pg_start() {
  local dir=$1 port=$2 listen=${3:-127.0.0.1}
  local sock=$dir/sock
  pg_as_owner mkdir -p "$sock"
  # pg_ctl hands the options to a shell: each value quoted for it.
  pg_as_owner "$(pg_bindir)/pg_ctl" -D "$dir" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -k $(sh_quote "$sock") -c $(sh_quote "listen_addresses=$listen")" start >/dev/null
}

# The word as one word of a shell command line, quoted.
sh_quote() {
  printf "'%s'" "${1//\'/\'\\\'\'}"
}

pg_stop() {
  local dir=$1
  pg_as_owner "$(pg_bindir)/pg_ctl" -D "$dir" -m fast -w stop >/dev/null 2>&1 || true
}

# A free TCP port on the loopback.
free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$(( (RANDOM % 20000) + 30000 ))
    if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then
      echo "$p"; return 0
    fi
  done
  return 1
}

# psql as the superuser postgres over the server's socket: pg_psql DIR PORT DB SQL
# (named: the server's owner may be any user, and libpq would take its name).
pg_psql() {
  local dir=$1 port=$2 db=$3 sql=$4
  pg_as_owner "$(pg_bindir)/psql" -h "$dir/sock" -p "$port" -U postgres -d "$db" -v ON_ERROR_STOP=1 -qAt -c "$sql"
}

# The same with the SQL read from standard input, for statements that carry a
# secret: a command line is visible to every user of the machine.
pg_psql_stdin() {
  local dir=$1 port=$2 db=$3
  pg_as_owner "$(pg_bindir)/psql" -h "$dir/sock" -p "$port" -U postgres -d "$db" -v ON_ERROR_STOP=1 -qAt -f -
}

# pg_test_server DIR: the test suite's throwaway server in DIR/data, on a free
# port of the loopback, with the database velmora_test; sets pg_test to its
# libpq connection string. Stop it with pg_stop DIR/data.
pg_test_server() {
  local dir=$1 port
  port=$(free_port)
  chmod 755 "$dir"
  pg_init "$dir/data" --auth=trust -U postgres
  # Nothing need survive a crash, so nothing waits for the disk.
  # No vacuum of its own either: the plan tests then see the statistics their
  # data left, not whatever a background vacuum got to first.
  printf 'fsync = off\nsynchronous_commit = off\nfull_page_writes = off\nautovacuum = off\n' |
    pg_as_owner tee -a "$dir/data/postgresql.conf" >/dev/null
  pg_start "$dir/data" "$port" 127.0.0.1
  pg_psql "$dir/data" "$port" postgres "create database velmora_test"
  pg_psql "$dir/data" "$port" velmora_test "create extension if not exists citext"
  pg_test="host=127.0.0.1 port=$port dbname=velmora_test user=postgres"
}
