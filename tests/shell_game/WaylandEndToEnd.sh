#!/usr/bin/env bash
# End to end on Wayland, as a player: under weston (its X11 backend inside a virtual X
# server, kiosk shell) the game runs natively (SDL_VIDEODRIVER=wayland) in fullscreen at the
# compositor's size (1024x576, within the X server's screen), the picture scaled with black
# bars; NEW GAME, the mouse pulled to the right takes the paddle to the right-hand wall and
# the point is lost; another client taking the focus pauses the point; the console's Quit
# ends the game cleanly. Without a compositor, or beside one without an input seat, it says
# so on standard error and runs under X11. At a display scale of 2 the picture is drawn at
# the drawable's full size. Input goes through the X server to weston, which hands it on.
# Usage: WaylandEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is
# unset; KELTO_E2E_KEEP=FOLDER keeps the pictures there)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
game=$1
command -v weston >/dev/null || { echo "SKIP: weston is not installed (scripts/setup installs it)"; exit 77; }
other="" compositor=""
trap 'e2e_keep; [ -n "$other" ] && kill $other 2>/dev/null; [ -n "$pid" ] && kill -9 $pid 2>/dev/null;
      [ -n "$compositor" ] && kill $compositor 2>/dev/null; rm -rf "$work"' EXIT

# No compositor to be had: the game says so on standard error and runs under X11.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
WAYLAND_DISPLAY=kelto-none SDL_VIDEODRIVER=wayland e2e_start "$game"
e2e_wait_window
grep -q "^Kelto3D: the Wayland display cannot be used (.*); falling back to X11.$" "$log" ||
  fail "no line about the fallback to X11"
xdotool key --window "$window" --delay 80 c Q u i t Return
e2e_wait_exit "the console's Quit under X11"

# A compositor without an input seat (weston's headless backend), under which SDL 2.26 would
# crash at start-up: the same fallback, naming the missing seat.
weston --backend=headless-backend.so --shell=kiosk-shell.so --socket=kelto-e2e-headless >"$work/headless.log" 2>&1 &
compositor=$!
e2e_wait_until '[ -S "$XDG_RUNTIME_DIR/kelto-e2e-headless" ]' "headless weston's socket" "$compositor"
WAYLAND_DISPLAY=kelto-e2e-headless SDL_VIDEODRIVER=wayland e2e_start "$game"
e2e_wait_window
grep -q "^Kelto3D: the Wayland display cannot be used (the compositor offers no input seat); falling back to X11.$" \
  "$log" || fail "no line about the missing seat"
xdotool key --window "$window" --delay 80 c Q u i t Return
e2e_wait_exit "the console's Quit under X11 beside a seatless compositor"
kill $compositor
wait $compositor 2>/dev/null
compositor=""

# The compositor's own private runtime folder and socket. Under Wayland the game repeats a
# held key itself, timed from the press as it reads it: a game that stalls longer than the
# repeat delay between reading a typed key's press and its release (on a busy machine, under
# the sanitizers) sees the key repeated: a console line typed after the lost point was not
# taken now and then, most likely as a second "c" closed the console again. The script types
# keys, it never holds them: the compositor's repeat delay is an hour.
printf '[keyboard]\nrepeat-delay=3600000\n' >"$work/weston.ini"
weston --config="$work/weston.ini" --backend=x11-backend.so --shell=kiosk-shell.so --width=1024 --height=576 \
  --socket=kelto-e2e \
  >"$work/weston.log" 2>&1 &
compositor=$!
e2e_wait_until '[ -S "$XDG_RUNTIME_DIR/kelto-e2e" ]' "weston's socket" "$compositor"
export WAYLAND_DISPLAY=kelto-e2e

SDL_VIDEODRIVER=wayland e2e_start "$game"
e2e_wait_state 'frames >= 1' "the game's first frame under weston"
grep -q "falling back to X11" "$log" && fail "the game fell back to X11"
# The compositor's window on the X server; the pointer in it gives it the keyboard too.
xdotool mousemove 512 288
e2e_wait_state 'focus == 1' "the keyboard focus for the game"

keys() { xdotool key --delay 80 "$@"; }
# The compositor's output: its window, at the top-left corner of the X server's screen.
shot() { e2e_import root "$work/$1.png" -crop 1024x576+0+0 +repage || fail "no screenshot $1"; }

# The 4:3 picture is 768x576 in the middle of the compositor's 1024x576 output, once the
# compositor shows it.
e2e_wait_until 'shot menu; [ "$(e2e_brightest menu 40x576+130+0)" -gt 0 ]' "the game's picture left of the middle"
[ "$(e2e_brightest menu 126x576+0+0)" = 0 ] && [ "$(e2e_brightest menu 126x576+898+0)" = 0 ] ||
  fail "no black bars beside the 4:3 picture at the compositor's 1024x576"

console "TimeFactor 0.1" 'timefactor == 0.1'
keys Return  # NEW GAME
e2e_new_game
e2e_steer_right_and_lose
# Another client: the kiosk shell gives it the screen and the focus.
weston-simple-shm >"$work/other.log" 2>&1 &
other=$!
e2e_wait_state 'focus == 0 && paused == 1' "the point paused by another client taking the focus"
kill $other
wait $other 2>/dev/null
other=""
e2e_wait_state 'focus == 1' "the focus back for the game"
# Shown again by the compositor, the held point with its title.
e2e_wait_until 'shot back; e2e_above "$(e2e_title back)" 1' "the held point's title on the screen again"

console Quit
e2e_wait_exit "the console's Quit"
kill $compositor
wait $compositor 2>/dev/null
compositor=""

# At a display scale of 2 the game draws into a drawable of twice the pixels across: its
# screenshot (F12, the back buffer as drawn) is 2048x1152 for the 1024x576 output.
weston --config="$work/weston.ini" --backend=x11-backend.so --shell=kiosk-shell.so --width=1024 --height=576 --scale=2 \
  --socket=kelto-e2e-2 \
  >"$work/weston2.log" 2>&1 &
compositor=$!
e2e_wait_until '[ -S "$XDG_RUNTIME_DIR/kelto-e2e-2" ]' "weston's socket at scale 2" "$compositor"
export WAYLAND_DISPLAY=kelto-e2e-2 XDG_PICTURES_DIR=$work/pictures
SDL_VIDEODRIVER=wayland e2e_start "$game"
e2e_wait_state 'frames >= 1' "the game's first frame at scale 2"
xdotool mousemove 512 288
e2e_wait_state 'focus == 1' "the keyboard focus for the game at scale 2"
keys F12
e2e_wait_until '[ -n "$(find "$XDG_PICTURES_DIR" -name "Kelto3D-*.png" 2>/dev/null)" ]' "the screenshot F12 saves"
# Written whole: its size is read once the game has gone on to another frame.
e2e_wait_state "frames > $(e2e_state frames)" "a frame after the screenshot"
console Quit
e2e_wait_exit "the console's Quit at scale 2"
picture=$(find "$XDG_PICTURES_DIR" -name 'Kelto3D-*.png' | head -n 1)
[ -n "$picture" ] || fail "no screenshot at scale 2"
[ "$(identify -format '%wx%h' "$picture")" = 2048x1152 ] ||
  fail "the drawable at scale 2 is $(identify -format '%wx%h' "$picture"), not 2048x1152"
echo "PASS: on Wayland the picture has its bars, the mouse steers, focus loss pauses, Quit ends; sharp at scale 2"
