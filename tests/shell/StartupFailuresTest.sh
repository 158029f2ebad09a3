#!/usr/bin/env bash
# A player whose game cannot start is told why and what to do, at once, with exit status 1,
# and nothing else on standard error (no line of the platform's libraries that has nothing to
# do with it). One row a cause: no display, Wayland asked for and absent (two ways), an X
# display that does not answer, a stored fullscreen size larger than the screen. Runs its own
# 1024x768 virtual X server for the last row. Usage: StartupFailuresTest.sh KELTO3D
set -u
. "$(dirname "$0")/../support/e2e.sh"
game=$1
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# row NAME EXPECTED-LINE ENV...: the game started with ENV (run by env, so -u NAME unsets)
# ends by itself with status 1 within 10 s, its standard error being exactly EXPECTED-LINE.
row() {
  local name=$1 expected=$2
  shift 2
  env "$@" "$game" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    kill -0 $pid 2>/dev/null || break
    # A start-up error may show a box on a display; the player closes it.
    box=$(xdotool search --name '^Application Error$' 2>/dev/null | head -n 1)
    [ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
    sleep 0.1
  done
  kill -0 $pid 2>/dev/null && fail "$name: still running after 10 s"
  wait $pid
  local status=$?
  pid=""
  [ $status = 1 ] || fail "$name: exit status $status, not 1"
  [ "$(cat "$log")" = "$expected" ] || fail "$name: standard error is not just
$expected"
  echo "ok: $name"
}

nodisplay="-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"
row "no display at all" \
  "Kelto3D has no display to open its window on: neither DISPLAY (X11) nor WAYLAND_DISPLAY is set. Start it from your desktop session." \
  $nodisplay
row "Wayland asked for, no runtime folder" \
  "SDL_VIDEODRIVER=wayland asks for a Wayland display, and none can be used (XDG_RUNTIME_DIR is invalid or not set in the environment); there is no X display (DISPLAY) to fall back to either. Start Kelto3D in a Wayland session, or unset SDL_VIDEODRIVER." \
  $nodisplay -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=wayland
row "Wayland asked for, no compositor" \
  "SDL_VIDEODRIVER=wayland asks for a Wayland display, and none can be used (no compositor answers on WAYLAND_DISPLAY=kelto-none); there is no X display (DISPLAY) to fall back to either. Start Kelto3D in a Wayland session, or unset SDL_VIDEODRIVER." \
  $nodisplay SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=kelto-none
row "an X display that does not answer" \
  "The X display :917 cannot be reached (DISPLAY=:917). Is your desktop session running? Start Kelto3D from it, or set DISPLAY to its display." \
  $nodisplay DISPLAY=:917

# A fullscreen size stored on a larger screen, on the virtual server's 1024x768.
folder=$XDG_CONFIG_HOME/Quiltmark/Kelto3D
mkdir -p "$folder"
printf '%s%04x%s%04x%s' \
  54504630105457696e4b656c746f4f7074696f6e73000a46756c6c73637265656e0905576964746803 \
  "$(( (2560 & 255) << 8 | 2560 >> 8 ))" 0648656967687403 "$(( (1440 & 255) << 8 | 1440 >> 8 ))" 0000 |
  xxd -r -p >"$folder/WinOptions"
row "a stored size larger than the screen" \
  "Fullscreen at 2560x1440 is larger than this display can show (1024x768 at most): choose a smaller size or Desktop in Kelto3DConfig, or play in a window." \
  -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
echo "PASS: every start-up failure names its cause and what to do, exit status 1"
