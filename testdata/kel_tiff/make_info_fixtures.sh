#!/usr/bin/env bash
# Makes the page-information fixtures in the folder given: libtiff's tiffcp and ppm2tiff
# over small PPM, PGM and PBM images, and Pillow's palette, RGBA, CMYK and Lab files.
# Python runs as $MFP_PYTHON3 (Debian's interpreter, where python3-pil installs).
set -euo pipefail
out="$1"
python="${MFP_PYTHON3:-/usr/bin/python3}"
mkdir -p "$out"
cd "$out"

"$python" - <<'PY'
w, h = 24, 16
rgb = bytearray()
gray = bytearray()
for y in range(h):
    for x in range(w):
        rgb += bytes([(x * 10) % 256, (y * 16) % 256, ((x + y) * 7) % 256])
        gray.append((x * 10 + y) % 256)
bits = bytearray()
for y in range(h):
    for byte in range((w + 7) // 8):
        bits.append(0xA5 if (y + byte) % 2 else 0x3C)
open("rgb.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + rgb)
open("gray.pgm", "wb").write(b"P5\n%d %d\n255\n" % (w, h) + gray)
open("bilevel.pbm", "wb").write(b"P4\n%d %d\n" % (w, h) + bits)

from PIL import Image
rgb_image = Image.frombytes("RGB", (w, h), bytes(rgb))
rgb_image.quantize(16).save("pil_palette.tif", dpi=(200, 200))
rgba = rgb_image.copy()
rgba.putalpha(128)
rgba.save("pil_rgba.tif", compression="tiff_lzw")
rgb_image.convert("CMYK").save("pil_cmyk.tif", dpi=(150, 150))
rgb_image.convert("LAB").save("pil_lab.tif")
PY

ppm2tiff -R 300 rgb.ppm rgb.tif
ppm2tiff -R 150 gray.pgm gray.tif
ppm2tiff bilevel.pbm bilevel.tif
for c in none packbits lzw:2 zip:2 jpeg; do
    tiffcp -c "$c" rgb.tif "rgb_${c%%:*}.tif"
done
tiffcp -c jpeg gray.tif gray_jpeg.tif
for c in g3 g3:2d g4; do
    tiffcp -c "$c" bilevel.tif "bilevel_${c/:/_}.tif"
done
tiffcp -p separate rgb.tif rgb_separate.tif
tiffcp -p contig -r 3 rgb.tif rgb_rows3.tif
tiffcp -B -c lzw gray.tif gray_big.tif
tiffcp -L -c packbits gray.tif gray_little.tif
tiffcp -f lsb2msb -c g4 bilevel.tif bilevel_lsb2msb.tif
tiffcp rgb.tif gray.tif bilevel.tif three_pages.tif
rm -f rgb.ppm gray.pgm bilevel.pbm
