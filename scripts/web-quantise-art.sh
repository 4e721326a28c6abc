#!/usr/bin/env bash
# Quantises the web build's cooked art in place (pngquant, 85 to 100 % quality:
# where the palette would show, the file stays as it is). Half the art's bytes.
#   scripts/web-quantise-art.sh DIR [JOBS]
set -euo pipefail
dir="${1:?usage: $0 DIR [JOBS]}"
jobs="${2:-$(nproc)}"
command -v pngquant >/dev/null || { echo "pngquant missing (apt-get install pngquant)" >&2; exit 1; }
# Exit 98/99: skipped (larger, or below the quality floor): the original stays.
find "$dir" -name '*.png' -print0 |
  xargs -0 -r -P "$jobs" -n 16 sh -c 'pngquant --quality=85-100 --speed 3 --strip --skip-if-larger --force --ext .png "$@"; rc=$?; [ $rc -eq 0 ] || [ $rc -eq 98 ] || [ $rc -eq 99 ]' sh
