#!/usr/bin/env bash
# scripts/start-database's server lets go of the locks of a workstation that
# vanished (its packets dropped: a pulled cable, a sleeping laptop) within a
# minute, whether its session sat idle in a transaction or had a statement
# running. The server and the workstation are in network namespaces of the
# test's own, joined by a pair of virtual interfaces; the workstation's side
# is then taken down.
set -euo pipefail
. "$(dirname "$0")/start-database-lib.sh"
[ "$(id -u)" = 0 ] && command -v ip >/dev/null || { echo "network namespaces need root and ip"; exit 77; }
srv=velmora$$s ws=velmora$$w clients=()
ip netns add "$srv" 2>/dev/null || { echo "network namespaces are not allowed here"; exit 77; }
trap 'for c in "${clients[@]}"; do kill "$c" 2>/dev/null || true; done; pg_stop "$VELMORA_PGDATA"
  ip netns del "$srv" 2>/dev/null || true; ip netns del "$ws" 2>/dev/null || true; rm -rf "$tmp"' EXIT
ip netns add "$ws"
ip link add "${srv}v" type veth peer name "${ws}v"
ip link set "${srv}v" netns "$srv" && ip link set "${ws}v" netns "$ws"
ip -n "$srv" addr add 10.231.0.1/24 dev "${srv}v" && ip -n "$ws" addr add 10.231.0.2/24 dev "${ws}v"
for ns in "$srv" "$ws"; do ip -n "$ns" link set lo up && ip -n "$ns" link set "${ns}v" up; done

port=$(free_port)
printf '[database]\nengine=postgresql\nport=%s\nuser=clerk\nname=clinic\npassword=s3cret\n' "$port" >"$VELMORA_INI"
out=$(ip netns exec "$srv" "$root/scripts/start-database" 2>&1) || fail "no start: $out"
(umask 077; printf '10.231.0.1:%s:clinic:clerk:s3cret\n' "$port" >"$tmp/pgpass")
held() { pg_psql "$VELMORA_PGDATA" "$port" clinic "select count(*) from pg_locks where locktype = 'advisory' and objid = $1 and granted"; }
# The workstation's two sessions: one idle in its transaction, one in a statement.
mkfifo "$tmp/idle"
for sql in "begin; select pg_advisory_xact_lock(7);" "select pg_advisory_lock(8), pg_sleep(600);"; do
  ip netns exec "$ws" env PGPASSFILE="$tmp/pgpass" PGCONNECT_TIMEOUT=10 "$(pg_bindir)/psql" -w -h 10.231.0.1 -p "$port" \
    -U clerk -d clinic -qAt -c "$sql" -f "$tmp/idle" >/dev/null 2>&1 &
  clients+=($!)
done
exec 8>"$tmp/idle" # holds the first session open, its transaction idle
for _ in $(seq 1 100); do [ "$(held 7)$(held 8)" = 11 ] && break; sleep 0.1; done
[ "$(held 7)$(held 8)" = 11 ] || fail "the workstation did not take its locks"

ip -n "$ws" link set "${ws}v" down
start=$SECONDS
while [ $((SECONDS - start)) -lt 75 ] && [ "$(held 7)$(held 8)" != 00 ]; do sleep 1; done
[ "$(held 7)" = 0 ] || fail "the idle session's lock is held $((SECONDS - start)) s after its workstation vanished"
[ "$(held 8)" = 0 ] || fail "the running statement's lock is held $((SECONDS - start)) s after its workstation vanished"
[ $((SECONDS - start)) -le 60 ] || fail "the locks went after $((SECONDS - start)) s"
echo "ok (let go after $((SECONDS - start)) s)"
