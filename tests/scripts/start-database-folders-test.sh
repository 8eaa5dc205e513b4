#!/usr/bin/env bash
# scripts/start-database as a user of another name than postgres (the clinic's
# own), on its data folder spelled in other ways (one lock, one server, the
# folder left as initdb made it), and on a folder it cannot use (told whose it
# is, before anything is made).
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

# Spellings of one folder: each finds the one lock (it waits while that is
# held) and the one server, and nothing of the script's lands in the folder.
mkdir "$tmp/elsewhere" && ln -s "$VELMORA_PGDATA" "$tmp/link"
out=$("$root/scripts/start-database" 2>&1) || fail "no first start: $out"
for spelling in "$VELMORA_PGDATA/" "$tmp/elsewhere/../pgdata/." "$tmp/link" "./pgdata//"; do
  exec 8>>"$VELMORA_PGDATA.start-lock"
  flock 8
  (cd "$tmp" && VELMORA_PGDATA=$spelling exec timeout 120 "$root/scripts/start-database") >"$tmp/out" 2>&1 8>&- & run=$!
  for _ in $(seq 1 100); do grep -q 'waiting for it' "$tmp/out" && break; sleep 0.1; done
  grep -q 'waiting for it' "$tmp/out" || fail "'$spelling' did not wait for the folder's lock: $(cat "$tmp/out")"
  exec 8>&-
  wait "$run" || fail "'$spelling' failed: $(cat "$tmp/out")"
  grep -q 'already running' "$tmp/out" || fail "'$spelling' did not find the running server: $(cat "$tmp/out")"
done
locks=$(find "$tmp" -path "$tmp/nobody" -prune -o -name '*.start-lock' -print)
[ "$locks" = "$VELMORA_PGDATA.start-lock" ] || fail "other lock files: $locks"
[ -z "$(find "$VELMORA_PGDATA" -maxdepth 1 -name '.*')" ] || fail "the script wrote into the data folder: $(ls -A "$VELMORA_PGDATA")"
pg_stop "$VELMORA_PGDATA"
# A new folder spelled with a slash at its end.
out=$(VELMORA_PGDATA=$tmp/new/pgdata/ "$root/scripts/start-database" 2>&1) || fail "no start in a new folder spelled with a slash: $out"
pg_stop "$tmp/new/pgdata"

# A folder it cannot use: told whose it is and what to do, and nothing made.
refused() { # refused WHO OWNER FOLDER [RUNNER...]: the run as RUNNER on FOLDER is refused naming OWNER
  local who=$1 owner=$2 folder=$3 out before; shift 3
  before=$(ls -lAR "$(dirname "$folder")" 2>&1 || true)
  if out=$("$@" env VELMORA_PGDATA="$folder" "$root/scripts/start-database" 2>&1); then fail "$who: started on $folder: $out"; fi
  grep -q "belongs to the user $owner" <<<"$out" && grep -q 'VELMORA_PGDATA' <<<"$out" || fail "$who: not told: $out"
  if grep -qi 'denied\|not permitted\|making it anew' <<<"$out"; then fail "$who: not told plainly: $out"; fi
  [ "$before" = "$(ls -lAR "$(dirname "$folder")" 2>&1 || true)" ] || fail "$who: something changed beside $folder"
}
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$tmp/theirs/pgdata" && touch "$tmp/theirs/pgdata/PG_VERSION" && chown -R nobody: "$tmp/theirs"
  refused "root on nobody's folder" nobody "$tmp/theirs/pgdata"
  chmod 644 "$VELMORA_INI"
  refused "nobody on the server's folder" postgres "$VELMORA_PGDATA" runuser -u nobody --
  refused "nobody on a new folder in root's" root "$tmp/new2/pgdata" runuser -u nobody --
else
  refused "a new folder in root's" root "/usr/velmora-test-$$/pgdata"
fi
echo "ok"
