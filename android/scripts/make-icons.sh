#!/usr/bin/env bash
# Launcher icons from the game's logo (content/art/ui/logo.svg), one PNG per
# screen density, on the game's teal: make-icons.sh LOGO_SVG OUT_RES_DIR
set -euo pipefail
logo=$1
out=$2
# density:size of the launcher icon in pixels
for entry in mdpi:48 hdpi:72 xhdpi:96 xxhdpi:144 xxxhdpi:192; do
  density=${entry%%:*}
  size=${entry##*:}
  width=$((size * 84 / 100))
  height=$((width * 340 / 400))  # the logo's own proportions
  mkdir -p "$out/mipmap-$density"
  rsvg-convert -w "$width" -h "$height" --page-width "$size" --page-height "$size" \
    --left $(((size - width) / 2)) --top $(((size - height) / 2)) -b "#2EC4B6" \
    -o "$out/mipmap-$density/ic_launcher.png" "$logo"
done
