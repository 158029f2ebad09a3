#!/usr/bin/env bash
# Records the replay fuzzer's seeds with the game itself, in the replay format the game
# writes now: run it again after the format or a version in it changes.
#   point-lost.k3dreplay     NEW GAME at level 1, the paddle held against the left-hand wall
#                            until the point is lost
#   truncated.k3dreplay      its first 300 bytes
#   energyloss-nan.k3dreplay the same point with a NaN EnergyLoss in its starting settings and
#                            its CRC mended (the reader refuses it)
#   settings-camera.k3dreplay  the next point (Space), with the camera steered by hand
#                            (AutoMoveCamera toggled off: a settings record) and EnergyLoss
#                            changed from the console (another), lost the same way
# Usage: tests/fuzz/RecordReplaySeeds.sh KELTO3D   (from build/: ../tests/fuzz/RecordReplaySeeds.sh
# ./Kelto3D; runs under its own virtual X server when DISPLAY is unset)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
game=$1
corpus=$(cd "$(dirname "$0")" && pwd)/corpus/replay_file_fuzzer
replays=$XDG_DATA_HOME/Quiltmark/Kelto3D/Replays
# A small window: frames come fast, the points stay short.
e2e_window_options 480 320

# Copies the replay of the point that ended last, once the game has written it (the COUNTth).
keep_newest() {
  local count=$1
  e2e_wait_until '[ "$(ls "$replays" 2>/dev/null | wc -l)" -ge "$count" ]' "replay number $count"
  cp "$(ls -t "$replays"/point-*.k3dreplay | head -n 1)" "$corpus/$2" || fail "no replay to keep as $2"
}

e2e_start "$game"
e2e_wait_window
keys Return  # NEW GAME
e2e_wait_state 'menu == 0 && demo == 0 && round == 0' "NEW GAME's point"
hold_until Left 'losses == 1' "the first point lost against the left-hand wall"
keep_newest 1 point-lost.k3dreplay

keys space  # the next point
e2e_wait_state 'round == 0 && losses == 1 && title == ""' "the second point"
console AutoMoveCamera
xdotool keydown --window "$window" a s
e2e_wait_state "frames > $(($(e2e_state frames) + 10))" "ten frames with the camera moving"
xdotool keyup --window "$window" a s
console "EnergyLoss 0.3"
hold_until Left 'losses == 2' "the second point lost against the left-hand wall"
keep_newest 2 settings-camera.k3dreplay
keys c Q u i t Return
e2e_wait_exit "the console's Quit"

head -c 300 "$corpus/point-lost.k3dreplay" >"$corpus/truncated.k3dreplay"
# The starting settings follow the header: magic (8), format (2), frame input version (1),
# the game's version (1 + n), simulation version (4), the time (8), the generator (4); in
# them EnergyLoss follows TimeFactor, Level, the two spreads, Wins, Losses (4 each),
# AutoMoveCamera (1) and FadeTime (4). The CRC-32 is the last 4 bytes.
python3 - "$corpus/point-lost.k3dreplay" "$corpus/energyloss-nan.k3dreplay" <<'EOF'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], 'rb').read())
settings = 8 + 2 + 1 + 1 + data[11] + 4 + 8 + 4
at = settings + 6 * 4 + 1 + 4
data[at:at + 4] = struct.pack('<f', float('nan'))
data[-4:] = struct.pack('<I', zlib.crc32(bytes(data[:-4])))
open(sys.argv[2], 'wb').write(data)
EOF
chmod 644 "$corpus"/*.k3dreplay
ls -l "$corpus"
