#!/usr/bin/env bash
# End to end, as a player: after NEW GAME (the world slowed to a tenth on the console, so that
# the point lasts), P pauses the point: two pictures taken over the time the running game
# needed for 20 processor ticks (at least a second) are identical, and the paused game uses at
# most 5 ticks meanwhile; P continues. The mouse pulled to the right takes
# the paddle to the right-hand wall. At full speed, with the paddle kept against the
# wall, the point is lost. Space starts the next one (slowed again); another program's window taking the
# keyboard focus pauses it, and the game rests; back in the focus it stays paused until P.
# Usage: InputEndToEnd.sh KELTO3D XFOCUS   (runs under its own virtual X server when DISPLAY
# is unset; KELTO_E2E_KEEP=FOLDER keeps the pictures there)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
game=$1 xfocus=$2
other=""
trap 'e2e_keep; [ -n "$other" ] && kill $other 2>/dev/null; [ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT

# A 960 x 640 window instead of fullscreen: the stored "WinOptions" stream.
e2e_window_options 960 640

e2e_start "$game"
e2e_wait_window

# Processor time the game has used so far, in clock ticks (user and system).
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# The running game's processor time is counted until it has used 20 ticks, however long a
# busy machine makes that take; prints the tenths of a second it took (at least 10).
tenths_for_20_ticks() {
  local t0 start=$SECONDS tenths=0
  t0=$(ticks)
  while [ $(($(ticks) - t0)) -lt 20 ]; do
    sleep 0.1
    tenths=$((tenths + 1))
    [ $((SECONDS - start)) -lt "$e2e_deadline" ] || fail "the running game used less than 20 ticks in $e2e_deadline s"
  done
  echo $((tenths < 10 ? 10 : tenths))
}
# Ticks used over that many tenths of a second.
ticks_over() { local t0; t0=$(ticks); sleep "$(($1 / 10)).$(($1 % 10))"; echo $(($(ticks) - t0)); }

console "TimeFactor 0.1" 'timefactor == 0.1'
keys Return  # NEW GAME
e2e_new_game
span=$(tenths_for_20_ticks)
keys p
e2e_wait_state 'paused == 1' "P holding the point"
shot paused1
paused=$(ticks_over "$span")
shot paused2
same=$(compare -metric AE "$work/paused1.png" "$work/paused2.png" null: 2>&1)
echo "the running game took $span tenths of a second for 20 processor ticks; paused over that time: $paused ticks;" \
  "pixels changed while paused: $same"
[ "$same" = 0 ] || fail "the paused picture changed ($same pixels)"
e2e_above "$(e2e_title paused1)" 1 || fail "no PAUSED title ($(e2e_title paused1)% title pixels)"
[ "$paused" -le 5 ] || fail "the paused game used $paused ticks in the time the running one used 20"
keys p
e2e_wait_state 'paused == 0' "P continuing the point"
shot continued
e2e_above 0.5 "$(e2e_title continued)" || fail "P did not continue ($(e2e_title continued)% title pixels)"

e2e_steer_right_and_lose
span=$(tenths_for_20_ticks)
"$xfocus" >"$work/xfocus.log" 2>&1 &
other=$!
e2e_wait_until 'grep -q focused "$work/xfocus.log"' "the other window taking the focus"
e2e_wait_state 'focus == 0 && paused == 1' "the point paused by the focus loss"
shot background
background=$(ticks_over "$span")
echo "processor ticks in the background over the time the running game used 20: $background"
e2e_above "$(e2e_title background)" 1 || fail "losing the focus did not pause the point"
[ "$background" -le 5 ] || fail "the game used $background ticks in the background"
kill $other
other=""
xdotool windowfocus "$window"
e2e_wait_state 'focus == 1' "the focus back"
shot back
e2e_state_holds 'paused == 1' "$(e2e_state_line)" || fail "the point did not stay paused when the focus came back: $(e2e_state_line)"
[ "$(compare -metric AE "$work/background.png" "$work/back.png" null: 2>&1)" = 0 ] ||
  fail "the picture changed when the focus came back"
keys p
e2e_wait_state 'paused == 0' "P continuing after the focus came back"
shot playing
e2e_above 0.5 "$(e2e_title playing)" || fail "P did not continue after the focus came back"

console Quit
e2e_wait_exit "the console's Quit"
echo "PASS: the mouse steers; P holds picture and processor; focus loss pauses and rests"
