#!/usr/bin/env bash
# End to end, as two players over the network on this machine (127.0.0.1 only): one game
# hosts on a free port and shows that it waits, a second joins it; both reach the match. The
# joiner steers the far paddle with their own cursor keys (their left is the host's right),
# and the host sees it move; the joiner leaves and the host reads "The other player left",
# then has its menu back.
# Usage: NetworkEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is
# unset; KELTO_E2E_KEEP=FOLDER keeps the pictures there; KELTO_E2E_JOIN_ADDRESS='[::1]'
# joins over IPv6 instead of 127.0.0.1)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
game=$1
jpid=""
keep() { if [ -n "${KELTO_E2E_KEEP:-}" ]; then mkdir -p "$KELTO_E2E_KEEP"; cp "$work"/*.png "$KELTO_E2E_KEEP"/; fi; }
trap 'keep; [ -n "$pid" ] && kill -9 $pid 2>/dev/null; [ -n "$jpid" ] && kill -9 $jpid 2>/dev/null; rm -rf "$work"' EXIT

# Two 480 x 320 windows instead of fullscreen (the stored "WinOptions" stream), side by side.
winoptions() {
  mkdir -p "$1/Quiltmark/Kelto3D"
  echo 54504630 10545769 6e4b656c 746f4f70 74696f6e 73000a46 756c6c73 63726565 6e080557 69647468 03e00106 \
    48656967 68740340 010000 | tr -d ' ' | xxd -r -p >"$1/Quiltmark/Kelto3D/WinOptions"
}
winoptions "$XDG_CONFIG_HOME"
winoptions "$work/config2"
# No mouse steering: a game capturing the pointer would take the other one's keys.
printf 'MouseSensitivity=0\n' >"$XDG_CONFIG_HOME/Quiltmark/Kelto3D/Controls.ini"
printf 'MouseSensitivity=0\n' >"$work/config2/Quiltmark/Kelto3D/Controls.ini"
# A UDP port nobody listens on at the moment.
port=""
for candidate in $(shuf -i 20000-60000 -n 50); do
  ss -Hlun "sport = :$candidate" | grep -q . || { port=$candidate; break; }
done
[ -n "$port" ] || fail "no free UDP port found"

# The window captioned Kelto3D of the program with process id $1 that is not window $2.
window_of() {
  local w=""
  for _ in $(seq 1 300); do
    w=$(xdotool search --name '^Kelto3D$' 2>/dev/null | grep -vx "${2:-none}" | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
shot() { import -window "$1" "$work/$2.png" || fail "no screenshot $2"; }
# Keys go to the window with the focus, as a player's do.
hold() { xdotool windowfocus --sync "$1"; xdotool keydown "$2"; sleep "$3"; xdotool keyup "$2"; }

"$game" --host "$port" >"$log" 2>&1 &
pid=$!
host=$(window_of $pid) || fail "the host's window did not appear"
xdotool windowmove "$host" 0 0
sleep 2
shot "$host" waiting

XDG_CONFIG_HOME=$work/config2 XDG_DATA_HOME=$work/data2 "$game" --join "${KELTO_E2E_JOIN_ADDRESS:-127.0.0.1}:$port" >"$work/joiner.log" 2>&1 &
jpid=$!
joiner=$(window_of $jpid "$host") || { cat "$work/joiner.log"; fail "the joiner's window did not appear"; }
xdotool windowmove "$joiner" 520 0
sleep 3
shot "$host" host_play
shot "$joiner" join_play
e2e_above "$(e2e_title waiting)" 0.5 || fail "the host did not show that it waits"

# Per cent of the band below the host's own paddle, where the far paddle is, in the
# paddles' blue, its West or East half (stricter than e2e_blue: the far end's background
# may be a darker blue).
far_blue() {
  convert "$work/$1.png" -gravity North -crop 100%x35%+0+160 +repage -scale 25% -gravity "$2" -crop 50%x100%+0+0 +repage \
    -fx '(b-r>0.35 && b-g>0.22) ? 1 : 0' -format '%[fx:mean*100]' info:
}
# Space on the joiner starts the next point on both sides (the first is over by now or
# soon), then their key held takes their paddle to the wall while the host looks.
steer() {
  hold "$joiner" space 0.1
  hold "$joiner" "$1" 0.8 &
  local held=$!
  sleep 0.5
  shot "$host" "host_$1"
  shot "$joiner" "join_$1"
  wait $held
  sleep 3
}
sleep 2
steer Left
steer Right
echo "far paddle blue West/East in the host's picture: joiner's Left $(far_blue host_Left West)/$(far_blue host_Left East)," \
  "joiner's Right $(far_blue host_Right West)/$(far_blue host_Right East)"
e2e_above "$(far_blue host_Left East)" "$(echo "$(far_blue host_Left West)" | awk '{ print $1 * 2 }')" ||
  fail "the joiner's Left did not take the far paddle to the host's right"
# The Right may start where the Left left the paddle (the last point still running): it has
# gone left when it stands on the left, or when it has left the right (its East share halved
# or less: on its way, near the middle, where neither half counts it).
awk -v LW="$(far_blue host_Left West)" -v LE="$(far_blue host_Left East)" \
    -v RW="$(far_blue host_Right West)" -v RE="$(far_blue host_Right East)" \
    'BEGIN { exit !(RW > RE * 2 || RE * 2 < LE) }' ||
  fail "the joiner's Right did not take the far paddle to the host's left"

# The joiner leaves with Escape: their menu at once, the host's title, then the host's menu.
xdotool windowfocus --sync "$joiner"
xdotool key Escape
sleep 1
shot "$joiner" join_menu
shot "$host" host_left_msg
sleep 4
shot "$host" host_menu
kill -0 $jpid 2>/dev/null || fail "the joiner ended instead of showing its menu"
e2e_above "$(e2e_title host_left_msg)" 0.5 || fail "the host did not show that the other player left"
e2e_above "$(e2e_title host_menu)" 0.5 && fail "the host's title stayed instead of the menu"
echo "PASS: host and joiner played a match over ${KELTO_E2E_JOIN_ADDRESS:-127.0.0.1}; the joiner steered the far paddle; their Escape gave the host \"The other player left\""
