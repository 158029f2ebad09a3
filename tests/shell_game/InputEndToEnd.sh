#!/usr/bin/env bash
# End to end, as a player: after NEW GAME (the world slowed to a tenth on the console, so that
# the point lasts), P pauses the point: two pictures a second apart are identical and the game
# uses next to no processor time meanwhile; P continues. The mouse pulled to the right takes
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
sleep 2

# Processor time the game has used so far, in clock ticks (user and system).
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Ticks used over one second.
cpu_second() { local t0; t0=$(ticks); sleep 1; echo $(($(ticks) - t0)); }

console "TimeFactor 0.1"
keys Return  # NEW GAME
sleep 0.5
shot start
running=$(cpu_second)
keys p
sleep 0.5
shot paused1
paused=$(cpu_second)
shot paused2
same=$(compare -metric AE "$work/paused1.png" "$work/paused2.png" null: 2>&1)
echo "processor ticks in one second: running $running, paused $paused; pixels changed while paused: $same"
[ "$same" = 0 ] || fail "the paused picture changed ($same pixels)"
e2e_above "$(e2e_title paused1)" 1 || fail "no PAUSED title ($(e2e_title paused1)% title pixels)"
[ "$paused" -le 5 ] || fail "the paused game used $paused ticks in one second"
e2e_above "$running" 20 || fail "the running game used only $running ticks in one second"
keys p
sleep 0.3
shot continued
e2e_above 0.5 "$(e2e_title continued)" || fail "P did not continue ($(e2e_title continued)% title pixels)"

e2e_steer_right_and_lose
"$xfocus" >"$work/xfocus.log" 2>&1 &
other=$!
for _ in $(seq 1 50); do grep -q focused "$work/xfocus.log" && break; sleep 0.1; done
grep -q focused "$work/xfocus.log" || fail "the other window did not get the focus"
sleep 0.3
shot background
background=$(cpu_second)
echo "processor ticks in one second in the background: $background"
e2e_above "$(e2e_title background)" 1 || fail "losing the focus did not pause the point"
[ "$background" -le 5 ] || fail "the game used $background ticks in one second in the background"
kill $other
other=""
xdotool windowfocus "$window"
sleep 0.5
shot back
[ "$(compare -metric AE "$work/background.png" "$work/back.png" null: 2>&1)" = 0 ] ||
  fail "the point did not stay paused when the focus came back"
keys p
sleep 0.5
shot playing
e2e_above 0.5 "$(e2e_title playing)" || fail "P did not continue after the focus came back"

console Quit
e2e_wait_exit "the console's Quit"
echo "PASS: the mouse steers; P holds picture and processor; focus loss pauses and rests"
