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
game=$1 xfocus=$2
other=""
keep() { if [ -n "${KELTO_E2E_KEEP:-}" ]; then mkdir -p "$KELTO_E2E_KEEP"; cp "$work"/*.png "$KELTO_E2E_KEEP"/; fi; }
trap 'keep; [ -n "$other" ] && kill $other 2>/dev/null; [ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT

# A 960 x 640 window instead of fullscreen: the stored "WinOptions" stream.
mkdir -p "$XDG_CONFIG_HOME/Quiltmark/Kelto3D"
echo 54504630 10545769 6e4b656c 746f4f70 74696f6e 73000a46 756c6c73 63726565 6e080557 69647468 03c00306 \
  48656967 68740380 020000 | tr -d ' ' | xxd -r -p >"$XDG_CONFIG_HOME/Quiltmark/Kelto3D/WinOptions"

e2e_start "$game"
e2e_wait_window
sleep 2

keys() { xdotool key --window "$window" --delay 80 "$@"; }
console() { keys c $(echo "$1" | sed 's/./& /g; s/  / space /g; s/\./period/g') Return; }
shot() { import -window "$window" "$work/$1.png" || fail "no screenshot $1"; }
# Processor time the game has used so far, in clock ticks (user and system).
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Ticks used over one second.
cpu_second() { local t0; t0=$(ticks); sleep 1; echo $(($(ticks) - t0)); }
# Share of the picture's centre, in per cent, that shows the title text's colour.
title() {
  convert "$work/$1.png" -gravity center -crop 60%x30%+0+0 +repage -fuzz 4% -fill white -opaque 'rgb(255,230,255)' \
    -fill black +opaque white -format '%[fx:mean*100]' info:
}
# Share of one half of the picture (West or East), in per cent, in the paddles' blue.
blue() {
  convert "$work/$1.png" -scale 25% -gravity "$2" -crop 50%x100%+0+0 +repage -fx '(b-r>0.25 && b-g>0.12) ? 1 : 0' \
    -format '%[fx:mean*100]' info:
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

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
above "$(title paused1)" 1 || fail "no PAUSED title ($(title paused1)% title pixels)"
[ "$paused" -le 5 ] || fail "the paused game used $paused ticks in one second"
above "$running" 20 || fail "the running game used only $running ticks in one second"
keys p
sleep 0.3
shot continued
above 0.5 "$(title continued)" || fail "P did not continue ($(title continued)% title pixels)"

xdotool mousemove_relative -- 400 0
sleep 2.5
shot steered
echo "paddle blue left/right: at the start $(blue start West)/$(blue start East)," \
  "after the mouse went right $(blue steered West)/$(blue steered East)"
above "$(blue steered East)" "$(echo "$(blue steered West)" | awk '{ print $1 * 3 }')" ||
  fail "the paddle did not follow the mouse to the right"
above "$(blue start East)" "$(echo "$(blue start West)" | awk '{ print $1 / 2 }')" ||
  fail "the paddle did not start in the middle"

console "TimeFactor 1"
lost=""
for _ in $(seq 1 40); do
  xdotool mousemove_relative -- 100 0
  sleep 0.5
  shot lost
  above "$(title lost)" 1 && { lost=yes; break; }
done
[ -n "$lost" ] || fail "the point did not end with the paddle held against the wall"

console "TimeFactor 0.1"
keys space  # the next point
sleep 0.3
shot next
above 0.5 "$(title next)" || fail "Space did not start the next point"
"$xfocus" >"$work/xfocus.log" 2>&1 &
other=$!
for _ in $(seq 1 50); do grep -q focused "$work/xfocus.log" && break; sleep 0.1; done
grep -q focused "$work/xfocus.log" || fail "the other window did not get the focus"
sleep 0.3
shot background
background=$(cpu_second)
echo "processor ticks in one second in the background: $background"
above "$(title background)" 1 || fail "losing the focus did not pause the point"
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
above 0.5 "$(title playing)" || fail "P did not continue after the focus came back"

console Quit
e2e_wait_exit "the console's Quit"
echo "PASS: the mouse steers; P holds picture and processor; focus loss pauses and rests"
