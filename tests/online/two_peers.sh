#!/usr/bin/env bash
# The server and two peer processes on loopback play one 8-ball game; both
# peers must print the same table after every state, and the same winner.
# usage: two_peers.sh VELK_SERVER PEER_DRIVER
set -u
server=$1 peer=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/velk-peers-XXXXXX")
spid=
cleanup() {
  [ -n "$spid" ] && kill "$spid" 2>/dev/null && wait "$spid" 2>/dev/null
  [ -n "${VELK_KEEP_PEERS:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
show() { for f in "$work"/*.log "$work"/*.err; do echo "== $f"; tail -n 40 "$f"; done; }

echo '{"turn_limit_s": 30}' > "$work/server.json"
"$server" --bind 127.0.0.1 --port 0 --data-dir "$work/data" --config "$work/server.json" \
  > "$work/server.log" 2> "$work/server.err" &
spid=$!
port=
for _ in $(seq 1 200); do
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "the server did not listen"; show; exit 1; }

mkdir -p "$work/meet"
for role in host guest; do
  "$peer" --role $role --port "$port" --user-dir "$work/$role" --meet "$work/meet" --wall 55 --states "$work/$role.states" \
    > "$work/$role.log" 2> "$work/$role.err" &
  eval "${role}_pid=\$!"
done
wait "$host_pid"; host_rc=$?
wait "$guest_pid"; guest_rc=$?
if [ $host_rc -ne 0 ] || [ $guest_rc -ne 0 ]; then
  echo "peers ended with $host_rc (host) and $guest_rc (guest)"; show; exit 1
fi

states=$(grep -c '^state ' "$work/host.states")
grep -q '^winner ' "$work/host.states" || { echo "no winner"; show; exit 1; }
if ! diff "$work/host.states" "$work/guest.states" > "$work/diff.err"; then
  echo "the tables differ:"
  # Which ball coordinates, ball states or rules' fields differ.
  paste -d'\n' "$work/host.states" "$work/guest.states" | paste - - | awk -F'\t' '$1 != $2 {
    split($1, a, " "); split($2, b, " "); print "  " a[1] " " a[2]
    for (i = 1; i <= length(a[3]); i += 16) if (substr(a[3], i, 16) != substr(b[3], i, 16))
      print "    coordinate " (i - 1) / 16 ": " substr(a[3], i, 16) " / " substr(b[3], i, 16)
    if (a[4] != b[4]) print "    ball states: " a[4] " / " b[4]
    ra = $1; rb = $2; sub(/^[^{]*/, "", ra); sub(/^[^{]*/, "", rb)
    if (ra != rb) print "    rules: " ra "\n       / " rb
  }'
  show; exit 1
fi
[ "$states" -ge 2 ] || { echo "only $states states"; show; exit 1; }
# Each state sent by one peer and applied by the other.
sent=$(cat "$work/host.err" "$work/guest.err" | grep -c '^[a-z]* sent state ')
applied=$(cat "$work/host.err" "$work/guest.err" | grep -c '^[a-z]* applied state ')
[ "$sent" -eq "$states" ] && [ "$applied" -eq "$states" ] ||
  { echo "$states states, $sent sent, $applied applied"; show; exit 1; }
grep '^winner ' "$work/host.states"
echo "$states states agree, bit for bit"
grep -h ' state ' "$work/host.err" "$work/guest.err" | sort -k4n | head -n 60
