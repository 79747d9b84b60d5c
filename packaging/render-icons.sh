#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from korvid.svg. Run after
# changing the SVG and commit the PNGs: the build itself needs no SVG
# rasteriser. Uses ImageMagick (installed by scripts/setup-deps.sh).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  mkdir -p "icons/${size}x${size}"
  convert -background none -density 288 korvid.svg -resize "${size}x${size}" \
    -depth 8 -strip "PNG32:icons/${size}x${size}/korvid.png"
done
