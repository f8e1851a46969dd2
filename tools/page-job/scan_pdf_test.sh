#!/usr/bin/env bash
# The README's scan-to-PDF road on this build, through the image-capture host, checked by outside
# readers: qpdf, poppler's pdfinfo, pdfimages and pdftoppm, djpeg, and libtiff's tiffinfo on TIFF
# files of the rendered page.
#   scan_pdf_test.sh BUILD_DIR OUT_DIR
# PYTHON3 names the interpreter with numpy (default: python3).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$root/scripts/scan-pdf.sh" "$build" "$out/scan.pdf" "$out/work" >"$out/road.log" 2>&1 ||
    { cat "$out/road.log"; echo "scan-pdf.sh failed"; exit 1; }
pdf="$out/scan.pdf"

qpdf --check "$pdf" >"$out/qpdf.txt" 2>&1 || fail "qpdf --check: $(cat "$out/qpdf.txt")"
# The format library's black-box check: the end-of-file marker, qpdf without a warning, pypdf
# in strict mode.
"${PYTHON3:-python3}" "$root/kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/pdf_file_check.py" \
    "$pdf" >"$out/black-box.txt" 2>&1 || fail "black box: $(cat "$out/black-box.txt")"

info="$(pdfinfo "$pdf")"
grep -qx "Pages: *1" <<<"$info" || fail "pdfinfo pages: $info"
size="$(sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p' <<<"$info")"
awk -v s="$size" 'BEGIN { split(s, v, " "); d1 = v[1] - 595.2; d2 = v[2] - 841.92;
    exit !(d1 * d1 <= 1 && d2 * d2 <= 1) }' || fail "page size '$size' is not A4"

# The image area of 8.27 x 11.69 inches at 300 dpi, as the image file writer coded it.
images="$(pdfimages -list "$pdf" | tail -n +3)"
[[ "$(wc -l <<<"$images")" == 1 ]] || fail "images: $images"
read -r _ _ type width height color _ bpc enc _ _ _ xppi yppi _ <<<"$images"
[[ "$type $width $height $color $bpc $enc $xppi $yppi" == "image 2481 3507 rgb 8 jpeg 300 300" ]] ||
    fail "image: $images"

pdfimages -all "$pdf" "$out/extract"
djpeg -outfile /dev/null "$out/extract-000.jpg" 2>"$out/djpeg.err" || fail "djpeg failed"
[[ ! -s "$out/djpeg.err" ]] || fail "djpeg: $(cat "$out/djpeg.err")"

# Rendered, the page is the emulator's pattern through the model's exposure and sharpening.
pdftoppm -r 300 -singlefile "$pdf" "$out/render"
"${PYTHON3:-python3}" - "$out/render.ppm" <<'EOF' || fail "the rendered page is not the emulator's pattern"
import sys
import numpy
with open(sys.argv[1], "rb") as f:
    magic, size, maxval, body = f.read().split(b"\n", 3)
width, height = map(int, size.split())
page = numpy.frombuffer(body, numpy.uint8).reshape(height, width, 3)[:3507, :2481]
y, x = numpy.mgrid[0:page.shape[0], 0:page.shape[1]]
flat = (((x >> 6) + (y >> 6)) & 1) == 0
pattern = numpy.stack([numpy.where(flat, 40 + c * 60 + 30, (x + y + c * 85) & 255)
                       for c in range(3)], axis=-1)
mse = ((page.astype(float) - pattern) ** 2).mean()
psnr = 10 * numpy.log10(255 ** 2 / mse)
print(f"PSNR against the pattern: {psnr:.1f} dB")
sys.exit(1 if psnr < 18 else 0)
EOF

tiff_reads_clean() {
    tiffinfo "$1" >"$1.info" 2>&1 || fail "tiffinfo $1: $(cat "$1.info")"
    ! grep -qi "warning\|error" "$1.info" || fail "tiffinfo $1: $(cat "$1.info")"
    grep -q "Image Width: $2 Image Length: $3" "$1.info" || fail "tiffinfo $1: size"
}
read -r rendered_width rendered_height < <(sed -n 2p "$out/render.ppm")
"$build/tools/kel-tiff/kel-tiff" write "$out/page-jpeg.tif" "$out/render.ppm" \
    --compression jpeg
tiff_reads_clean "$out/page-jpeg.tif" "$rendered_width" "$rendered_height"
"$build/tools/kel-image/kel-image" colorspace "$out/render.ppm" "$out/gray.pgm" --to gray
"$build/tools/kel-image/kel-image" errordiffusion "$out/gray.pgm" "$out/bw.pbm" --kernel 0
"$build/tools/kel-tiff/kel-tiff" write "$out/page-mmr.tif" "$out/bw.pbm" --compression mmr
tiff_reads_clean "$out/page-mmr.tif" "$rendered_width" "$rendered_height"

if [[ "$failures" == 0 ]]; then rm -rf "$out"; fi
echo "scan_pdf_test: $failures checks failed"
exit $((failures != 0))
