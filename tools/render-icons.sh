#!/usr/bin/env bash
# Renders the named scalable icons (data/desktop/icons/scalable/NAME.svg) into the hicolor PNG sizes
# beside them; the PNGs are committed. Needs rsvg-convert (scripts/setup.sh artwork).
#   tools/render-icons.sh tabulor lexara
set -euo pipefail
cd "$(dirname "$0")/../data/desktop/icons"
for name in "$@"; do
  svg=scalable/$name.svg
  for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" -o "${size}x${size}/$name.png" "$svg"
  done
done
