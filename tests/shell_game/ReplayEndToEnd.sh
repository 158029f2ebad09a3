#!/bin/bash
# As a player: a point played and lost, the game closed and started again: the menu's first
# entry continues the game where it stood (0-1, then 0-2). The point's replay plays in the
# window and returns to the menu at its end (its QUIT is then two keys away); checked without
# a window it prints its checksum; a damaged replay is refused with exit status 1.
set -u
. "$(dirname "$0")/../support/e2e.sh"
game=$1
data=$XDG_DATA_HOME/Quiltmark/Kelto3D

e2e_window_options 960 640

keys() { xdotool key --window "$window" --delay 150 "$@"; sleep 1; }
# Waits up to 90 s for a file matching the pattern.
wait_file() {
  for _ in $(seq 1 900); do
    compgen -G "$1" >/dev/null && return 0
    kill -0 $pid 2>/dev/null || fail "the game ended while waiting for $1"
    sleep 0.1
  done
  fail "no $1 within 90 s"
}
quit() { keys c Q u i t Return; e2e_wait_exit "$1"; }

# A first start: NEW GAME, the paddle left alone until the point is lost and has flown away.
e2e_start "$game"
e2e_wait_window
sleep 2
keys Return
wait_file "$data/Replays/point-*.k3dreplay"
grep -q '^Losses=1$' "$data/Progress" || fail "the lost point is not in the progress: $(cat "$data/Progress")"
quit "the first game"

# Started again: the first entry continues at 0-1; the next lost point makes it 0-2.
rm -f "$data"/Replays/*
e2e_start "$game"
e2e_wait_window
sleep 2
keys Return
wait_file "$data/Replays/point-*.k3dreplay"
grep -q '^Losses=2$' "$data/Progress" || fail "CONTINUE did not continue the game: $(cat "$data/Progress")"
quit "the continued game"
"$game" --records >"$work/records.txt" || fail "--records failed"
grep -Eq '^ +1 +1 +0 +0 +0-2 ' "$work/records.txt" || fail "records: $(cat "$work/records.txt")"

# The point's replay in the window: it plays, then the menu returns and QUIT is two keys away
# (up from the first entry wraps to it).
replay=$(ls "$data"/Replays/point-*.k3dreplay | head -n 1)
progress=$(cat "$data/Progress")
"$game" --replay "$replay" >"$log" 2>&1 &
pid=$!
e2e_wait_window
sleep 3
import -window "$window" "$work/replay.png" || fail "no screenshot of the replay"
sleep 15  # the point lasted about 11 s
keys Up Return
e2e_wait_exit "the replay's end and QUIT"
[ "$(cat "$data/Progress")" = "$progress" ] || fail "the replay changed the progress"

out=$("$game" --replay "$replay" --check 2>&1) || fail "--check of a good replay failed: $out"
echo "$out" | grep -q '^checksum computed \([0-9a-f]\{16\}\), recorded \1$' || fail "--check printed no checksums or they differ: $out"
echo "$out" | grep -q 'point lost' || fail "--check: the point is not lost: $out"

cp "$replay" "$work/damaged.k3dreplay"
printf '\x55\x55' | dd of="$work/damaged.k3dreplay" bs=1 seek=200 conv=notrunc 2>/dev/null
out=$("$game" --replay "$work/damaged.k3dreplay" 2>&1)
status=$?
[ $status -eq 1 ] || fail "a damaged replay gave exit status $status: $out"
echo "$out" | grep -q 'damaged' || fail "a damaged replay's message: $out"
echo "PASS: a lost point continued after a restart, replayed in the window back to the menu, checked; a damaged one refused"
