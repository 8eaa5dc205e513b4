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
  pg_as_owner "$(pg_bindir)/pg_ctl" -D "$dir" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -k $sock -c listen_addresses=$listen" start >/dev/null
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

# psql as the server's owner over its socket: pg_psql DIR PORT DB SQL
pg_psql() {
  local dir=$1 port=$2 db=$3 sql=$4
  pg_as_owner "$(pg_bindir)/psql" -h "$dir/sock" -p "$port" -d "$db" -v ON_ERROR_STOP=1 -qAt -c "$sql"
}

# The same with the SQL read from standard input, for statements that carry a
# secret: a command line is visible to every user of the machine.
pg_psql_stdin() {
  local dir=$1 port=$2 db=$3
  pg_as_owner "$(pg_bindir)/psql" -h "$dir/sock" -p "$port" -d "$db" -v ON_ERROR_STOP=1 -qAt -f -
}
