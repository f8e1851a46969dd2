#!/usr/bin/env bash
# Remakes the TIFF fixtures with libtiff's tools: several compressions, a palette image, a
# multi-page file and several strips, each in both byte orders where it matters.
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/rgb.ppm" <<'PY'
import sys
w, h = 24, 16
pixels = bytearray()
for y in range(h):
    for x in range(w):
        pixels += bytes([(x * 10) % 256, (y * 16) % 256, ((x + y) * 7) % 256])
open(sys.argv[1], "wb").write(b"P6\n%d %d\n255\n" % (w, h) + pixels)
PY
ppm2tiff -R 300 "$work/rgb.ppm" "$work/rgb.tif"
tiffmedian -C 16 "$work/rgb.tif" "$work/palette.tif"
tiff2bw "$work/rgb.tif" "$work/gray.tif"
tiffdither "$work/gray.tif" "$work/bilevel.tif"

tiffcp -L -c lzw "$work/rgb.tif" rgb_lzw_le.tif
tiffcp -B -c zip "$work/rgb.tif" rgb_zip_be.tif
tiffcp -L -c jpeg "$work/rgb.tif" rgb_jpeg_le.tif
tiffcp -B -c packbits "$work/rgb.tif" rgb_packbits_be.tif
tiffcp -L "$work/palette.tif" palette_le.tif
tiffcp -B "$work/palette.tif" palette_be.tif
tiffcp -B -c g3:2d "$work/bilevel.tif" bilevel_g3_be.tif
tiffcp -L -c g4 "$work/bilevel.tif" bilevel_g4_le.tif
tiffcp -L -r 4 "$work/gray.tif" gray_strips_le.tif
tiffcp -B "$work/rgb.tif" "$work/palette.tif" "$work/bilevel.tif" multipage_be.tif
tiffcp -L -c lzw "$work/rgb.tif" "$work/gray.tif" multipage_le.tif
