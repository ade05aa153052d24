#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the program's icon: two copies of one page, the front one struck out.
# Renders once at 512 px and scales down to the eight sizes the program ships,
# 32 bits per pixel, as PNGs and as one multi-size .ico. Needs ImageMagick.
# dupsweep.svg is the same drawing by hand, for the scalable icon: a change
# here goes there too.
set -euo pipefail
cd "$(dirname "$0")"

convert -size 512x512 xc:none \
  -stroke '#1f3f6f' -strokewidth 14 \
  -fill '#9cc3ef' -draw 'path "M 40,40 L 250,40 L 330,120 L 330,400 L 40,400 Z"' \
  -fill '#6d9ed6' -draw 'path "M 250,40 L 250,120 L 330,120 Z"' \
  -fill '#ffffff' -draw 'path "M 150,110 L 360,110 L 440,190 L 440,470 L 150,470 Z"' \
  -fill '#c9d9ee' -draw 'path "M 360,110 L 360,190 L 440,190 Z"' \
  -stroke '#6d9ed6' -strokewidth 16 \
  -draw 'line 195,250 395,250' -draw 'line 195,300 395,300' -draw 'line 195,350 330,350' \
  -stroke '#7a1010' -strokewidth 10 -fill '#d83a2e' -draw 'circle 372,396 372,296' \
  -stroke '#ffffff' -strokewidth 34 -draw 'line 322,346 422,446' -draw 'line 422,346 322,446' \
  master.png

sizes=(16 24 32 48 64 72 96 128)
for s in "${sizes[@]}"; do
  convert master.png -filter Lanczos -resize "${s}x${s}" -depth 8 -define png:color-type=6 "dupsweep-${s}.png"
done
files=()
for s in "${sizes[@]}"; do files+=("dupsweep-${s}.png"); done
convert "${files[@]}" dupsweep.ico
rm master.png
