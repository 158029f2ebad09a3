#!/usr/bin/env bash
# End to end, as a player: typing c, "Quit" and Enter on the console ends the program with
# status 0; before that, an odd console line (control bytes, 8-bit text, a huge number)
# leaves the game running.
# Usage: ConsoleQuitEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is unset)
set -u
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1024x768x24' "$0" "$@"
fi
game=$1

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
log=$work/kelto3d.log
"$game" >"$log" 2>&1 &
pid=$!
cleanup() { kill -9 $pid 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$log"; exit 1; }

window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^Kelto3D$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 $pid 2>/dev/null || fail "the program ended before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "no window captioned Kelto3D within 30 s"
sleep 2

type_line() { xdotool type --window "$window" --delay 60 "$1"; xdotool key --window "$window" Return; sleep 1.5; }
type_line "cLevel 99999999999999999999 é"
type_line "cAddMusicFile /no/such/folder/x.mp3"
kill -0 $pid 2>/dev/null || fail "an odd console line ended the program"

type_line "cQuit"
for _ in $(seq 1 200); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -0 $pid 2>/dev/null && fail "still running 20 s after the console's Quit"
wait $pid
status=$?
[ $status -eq 0 ] || fail "exit status $status after Quit"
echo "PASS: the console's Quit ended the program"
