#!/usr/bin/env bash
# End to end, as a player: typing c, "Quit" and Enter on the console ends the program with
# status 0; before that, an odd console line (control bytes, 8-bit text, a huge number)
# leaves the game running.
# Usage: ConsoleQuitEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is unset)
set -u
. "$(dirname "$0")/../support/e2e.sh"

e2e_start "$1"
e2e_wait_window
sleep 2

type_line() { xdotool type --window "$window" --delay 60 "$1"; xdotool key --window "$window" Return; sleep 1.5; }
type_line "cLevel 99999999999999999999 é"
type_line "cAddMusicFile /no/such/folder/x.mp3"
kill -0 $pid 2>/dev/null || fail "an odd console line ended the program"

type_line "cQuit"
e2e_wait_exit "the console's Quit"
echo "PASS: the console's Quit ended the program"
