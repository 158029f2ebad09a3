#!/bin/bash
# As a player: a point played and lost, the next one served and held with P, the menu opened
# over it. REPLAYS lists the lost point; Enter plays it in the window, marked as a replay, from
# its own score; at its end the menu is back over the live game as it stood (the held point at
# 0-1, no title). A damaged file in the folder is listed and not played. Over the list F9
# keeps the selected replay and Delete, answered with Y, removes the kept copy. CONTINUE then
# plays on at the live score.
# Usage: ReplayMenuEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is unset)
set -u
. "$(dirname "$0")/../support/e2e.sh"
game=$1
data=$XDG_DATA_HOME/Quiltmark/Kelto3D

e2e_window_options 960 640

keys() { xdotool key --window "$window" --delay 150 "$@"; }
wait_file() { local pattern=$1; e2e_wait_until 'compgen -G "$pattern" >/dev/null' "$2"; }
# Moves the menu's selection up until the entry matching the awk regex $1 is selected (the
# trace names it); at most one round of the menu.
select_entry() {
  local tries
  for tries in 1 2 3 4 5 6 7 8 9 10; do
    e2e_state_holds "entry ~ /$1/" "$(e2e_state_line)" && return 0
    local before
    before=$(e2e_state entry)
    keys Up
    e2e_wait_state "entry != \"$before\"" "the selection moved from $before"
  done
  fail "no menu entry $1 within ten steps"
}

e2e_start "$game"
e2e_wait_window
e2e_wait_state 'menu == 1 && entry == "NEW_GAME"' "the first start's menu"

# NEW GAME, the paddle held against the left-hand wall until the point is lost; space serves
# the next point, which ends the first one's recording.
keys Return
e2e_wait_state 'menu == 0 && demo == 0 && round == 0' "NEW GAME's point"
xdotool keydown --window "$window" Left
e2e_wait_state 'losses == 1' "the point lost with the paddle held against the left-hand wall"
xdotool keyup --window "$window" Left
keys space
e2e_wait_state 'round == 0 && demo == 0 && losses == 1' "the next point served"
wait_file "$data/Replays/point-*.k3dreplay" "the lost point's replay file"
keys p
e2e_wait_state 'paused == 1' "the live point held"
keys Escape
e2e_wait_state 'menu == 1 && paused == 1' "the menu over the held point"

# A damaged file beside it, written long ago: the list's last line.
printf 'not a replay' >"$data/Replays/point-0000-junk.k3dreplay"
touch -d '2020-01-01 12:00' "$data/Replays/point-0000-junk.k3dreplay"

# REPLAYS, and the list over the scene. Up from the first line wraps to the damaged one,
# which Enter does not play; Down is back on the lost point.
select_entry '^REPLAYS$'
keys Return
e2e_wait_state 'replays == 1 && menu == 0' "the replay list"
mark=$(e2e_mark)
keys Up Return
e2e_wait_line '^message Replay not played: damaged$' "the damaged replay refused" "$mark"
grep -q 'point-0000-junk.k3dreplay: not a Kelto3D replay' "$log" || fail "no reason for the damaged replay on standard error"
[ "$(e2e_state replay)" = 0 ] || fail "the damaged replay played: $(e2e_state_line)"
keys Down
e2e_import "$window" "$work/replay-list.png" || fail "no screenshot of the list"

# Enter plays it: from its own score (0-0), marked, to its lost point, then the menu over the
# live game as it stood.
keys Return
e2e_wait_state 'replay == 1 && replays == 0 && menu == 0 && losses == 0' "the replay playing from its score"
e2e_import "$window" "$work/replay-playing.png" || fail "no screenshot of the replay"
e2e_wait_state 'replay == 1 && round == 1 && losses == 1' "the replay's point lost"
e2e_wait_state 'replay == 0' "the replay's end"
e2e_wait_state 'menu == 1 && paused == 1 && demo == 0 && round == 0 && level == 1 && wins == 0 && losses == 1 && title == ""' \
  "the menu over the live game's held point at 0-1"
[ "$(e2e_state entry)" = REPLAYS ] || fail "the menu's selection moved: $(e2e_state_line)"

# F9 over the list keeps the selected replay; Delete and Y remove the kept copy.
keys Return
e2e_wait_state 'replays == 1' "the list again"
mark=$(e2e_mark)
keys F9
e2e_wait_line '^message Replay kept$' "the replay kept" "$mark"
wait_file "$data/Kept/Kelto3D-*.k3dreplay" "the kept replay's file"
e2e_import "$window" "$work/replay-list-kept.png" || fail "no screenshot of the list with a kept replay"
mark=$(e2e_mark)
keys Delete y
e2e_wait_line '^message Replay removed$' "the kept replay removed" "$mark"
compgen -G "$data/Kept/*.k3dreplay" >/dev/null && fail "the kept replay is still there: $(ls "$data/Kept")"
compgen -G "$data/Replays/point-*.k3dreplay" >/dev/null || fail "removing the kept copy took the last point's file"
keys Escape
e2e_wait_state 'replays == 0 && menu == 1' "the menu back from the list"

# CONTINUE plays on at the live score.
select_entry '^CONTINUE'
keys Return
e2e_wait_state 'menu == 0 && demo == 0 && round == 0 && paused == 0 && level == 1 && wins == 0 && losses == 1' \
  "CONTINUE at the live game's 0-1"
keys c Q u i t Return
e2e_wait_exit "the game"
echo "PASS: REPLAYS played the lost point marked as a replay and gave back the live game; F9 kept, Delete removed"
