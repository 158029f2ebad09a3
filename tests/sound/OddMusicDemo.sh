#!/usr/bin/env bash
# Demonstration by hand, not part of the suite, with a music folder of odd files (see
# OddMusicFolder.cpp) and SDL's disk output:
# 1. the game's sound system alone plays the folder for SECONDS and quits; every stretch of
#    sound in its output is listed with its length, pitch and the file it belongs to (in
#    the game itself the music's pitch follows the ball);
# 2. the game runs for SECONDS with a screenshot of its message list every 5 s, then quits
#    through the console; prints how long the quit took.
# Usage: OddMusicDemo.sh BUILD OUT SECONDS [DISK_DELAY_MS (23: real time)] [JUNK_MB (50)]
set -u
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
seconds=$3 delay=${4:-23} junk=${5:-50}
export SDL_AUDIODRIVER=disk
. "$(dirname "$0")/../support/e2e.sh"

mkdir -p "$work/game/Data"
cp "$build"/Data/*.* "$work/game/Data/"
"$build/tools/kelto_oddmusic" make "$work/game/Data/Music" "$junk" || fail "cannot make the music folder"
ls -l "$work/game/Data/Music" >"$out/folder.txt"
export SDL_DISKAUDIODELAY=$delay
cd "$work/game"
echo "--- the sound system alone"
SDL_DISKAUDIOFILE=$out/sound.raw "$build/tools/kelto_oddmusic" play . "$seconds" 2>&1 | grep -v CRITICAL
"$build/tools/kelto_oddmusic" listen "$out/sound.raw"
echo "--- the game"
export SDL_DISKAUDIOFILE=$out/game.raw
e2e_start "$build/Kelto3D"
e2e_wait_window
for ((t = 5; t <= seconds; t += 5)); do
  sleep 5
  import -window root "$out/screen-$t.png"
done
xdotool type --window "$window" --delay 60 "cQuit"
start=$(date +%s.%N)
xdotool key --window "$window" Return
e2e_wait_exit "the console's Quit"
end=$(date +%s.%N)
cp "$log" "$out/game.log"
echo "quit took $(echo "$end - $start" | bc) s (from the Return key to the end of the process)"
