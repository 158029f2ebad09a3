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

keys() { xdotool key --window "$window" --delay 150 "$@"; }
quit() { keys c Q u i t Return; e2e_wait_exit "$1"; }
# The paddle held out of the ball's way: left alone in the middle it now and then returns
# the ball, and the computer may miss it.
hold_until() {
  xdotool keydown --window "$window" "$1"
  e2e_wait_state "$2" "$3"
  xdotool keyup --window "$window" "$1"
}
# The paddle held against the left-hand wall until the point ends, as a lost point; the
# computer now and then misses all the same, and a point won is followed by the next
# (Space), until the game's losses reach LOSSES. Then waits for the replays of the points
# played in this game (points).
lose_point() {
  local losses=$1
  points=0
  while :; do
    hold_until Left 'title ~ /^You (won|lost)!$/' "$2, the point's end"
    points=$((points + 1))
    e2e_state_holds "losses == $losses" "$(e2e_state_line)" && break
    e2e_state_holds "losses == $((losses - 1))" "$(e2e_state_line)" ||
      fail "a point lost beyond the one awaited: $(e2e_state_line)"
    echo "the computer missed the ball; the next point"
    keys space
    e2e_wait_state 'menu == 0 && demo == 0 && round == 0 && title == ""' "the next point after Space"
  done
  e2e_wait_until '[ "$(ls "$data"/Replays/point-*.k3dreplay 2>/dev/null | wc -l)" -ge "$points" ]' \
    "the replays of the $points points played"
}

# A first start: NEW GAME, the paddle held against a wall until the point is lost.
e2e_start "$game"
e2e_wait_window
keys Return
e2e_wait_state 'menu == 0 && demo == 0' "NEW GAME's point"
lose_point 1 "the point lost with the paddle held against the left-hand wall"
grep -q '^Losses=1$' "$data/Progress" || fail "the lost point is not in the progress: $(cat "$data/Progress")"
quit "the first game"

# Started again: the first entry continues at 0-1; the next lost point makes it 0-2.
rm -f "$data"/Replays/*
e2e_start "$game"
e2e_wait_window
keys Return
e2e_wait_state 'menu == 0 && demo == 0' "the first entry's point"
lose_point 2 "the continued game's point lost with the paddle held against the wall"
grep -q '^Losses=2$' "$data/Progress" || fail "CONTINUE did not continue the game: $(cat "$data/Progress")"
wins=$(e2e_state wins)
quit "the continued game"
"$game" --records >"$work/records.txt" || fail "--records failed"
grep -Eq "^ +1 +1 +0 +0 +$wins-2 " "$work/records.txt" || fail "records after $wins points won: $(cat "$work/records.txt")"

# The point's replay in the window: it plays, then the menu returns and QUIT is two keys away
# (up from the first entry wraps to it).
# The last of them, the lost point (the names sort as they were played).
replay=$(ls "$data"/Replays/point-*.k3dreplay | tail -n 1)
progress=$(cat "$data/Progress")
e2e_start "$game" --replay "$replay"
e2e_wait_window
e2e_wait_state 'replay == 1 && menu == 0' "the replay playing"
e2e_import "$window" "$work/replay.png" || fail "no screenshot of the replay"
e2e_wait_state 'replay == 0 && menu == 1' "the menu back at the replay's end"
keys Up
e2e_wait_state 'entry == "QUIT"' "QUIT selected"
keys Return
e2e_wait_exit "the replay's end and QUIT"
[ "$(cat "$data/Progress")" = "$progress" ] || fail "the replay changed the progress"

# Checked without a display or a sound device: the world alone plays it.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=none "$game" --replay "$replay" --check 2>&1) || fail "--check of a good replay failed: $out"
echo "$out" | grep -q '^checksum computed \([0-9a-f]\{16\}\), recorded \1$' || fail "--check printed no checksums or they differ: $out"
echo "$out" | grep -q 'point lost' || fail "--check: the point is not lost: $out"

cp "$replay" "$work/damaged.k3dreplay"
printf '\x55\x55' | dd of="$work/damaged.k3dreplay" bs=1 seek=200 conv=notrunc 2>/dev/null
out=$("$game" --replay "$work/damaged.k3dreplay" 2>&1)
status=$?
[ $status -eq 1 ] || fail "a damaged replay gave exit status $status: $out"
echo "$out" | grep -q 'damaged' || fail "a damaged replay's message: $out"
echo "PASS: a lost point continued after a restart, replayed in the window back to the menu, checked; a damaged one refused"
