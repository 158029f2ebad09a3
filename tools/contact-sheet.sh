#!/usr/bin/env bash
# tools/contact-sheet.sh DATA_DIR OUT.png
# Lays out every generated texture on one labelled sheet (ImageMagick), as the game shows
# them: the 32-bit TGAs are stored R, G, B, A for the game's loader, so red and blue are
# swapped back here, and pictures with alpha are shown over a dark backdrop.
set -euo pipefail
data=${1:?data folder}
out=${2:?output png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tile() { convert "$@" -resize 256x256 -filter point "$work/$(printf '%02d' "$n").png"; n=$((n + 1)); }
n=0
tile "$data/Ball.bmp" -set label 'Ball.bmp'
tile "$data/Paddle.bmp" -set label 'Paddle.bmp'
tile \( -size 128x128 xc:'#101820' \) \( "$data/PaddleLight.tga" -auto-orient -channel RGBA -separate -swap 0,2 -combine \) \
  -composite -set label 'PaddleLight.tga'
tile "$data/Wall.bmp" -set label 'Wall.bmp'
tile "$data/WallLight.bmp" -set label 'WallLight.bmp'
tile "$data/BallShadow.bmp" -set label 'BallShadow.bmp'
tile "$data/Light.bmp" -set label 'Light.bmp'
tile "$data/Background.bmp" -set label 'Background.bmp'
tile "$data/Particle.bmp" -set label 'Particle.bmp'
tile \( -size 512x512 xc:'#182838' \) \( "$data/Font.TGA" -auto-orient \) -composite -set label 'Font.TGA'
montage "$work"/*.png -tile 5x2 -geometry 256x256+6+6 -background '#2a2a2a' -fill '#e0e0e0' -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 14 -depth 8 "$out"
