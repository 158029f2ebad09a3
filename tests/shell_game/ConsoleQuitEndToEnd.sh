#!/usr/bin/env bash
# End to end, as a player: typing c, "Quit" and Enter on the console ends the program with
# status 0; before that, an odd console line (control bytes, 8-bit text, a huge number)
# leaves the game running.
# Usage: ConsoleQuitEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is unset)
set -u
. "$(dirname "$0")/../support/e2e.sh"

e2e_start "$1"
e2e_wait_window

# The console opens with c and closes with the entered line.
type_line() {
  local mark
  mark=$(e2e_mark)
  xdotool type --window "$window" --delay 60 "$1"
  xdotool key --window "$window" Return
  e2e_wait_line '^state .* console 1 ' "the console open for \"$1\"" "$mark"
  e2e_wait_state 'console == 0' "the console closed after \"$1\""
}
type_line "cLevel 99999999999999999999 é"
type_line "cAddMusicFile /no/such/folder/x.mp3"
kill -0 $pid 2>/dev/null || fail "an odd console line ended the program"

xdotool type --window "$window" --delay 60 "cQuit"
xdotool key --window "$window" Return
e2e_wait_exit "the console's Quit"
echo "PASS: the console's Quit ended the program"
