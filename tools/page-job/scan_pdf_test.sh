#!/usr/bin/env bash
# The README's scan-to-PDF road on this build, checked by outside readers: qpdf, poppler's
# pdfinfo and pdfimages, djpeg, and libtiff's tiffinfo on TIFF files of the same processed page.
#   scan_pdf_test.sh BUILD_DIR OUT_DIR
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
page="$out/work/page.jpg"

qpdf --check "$pdf" >"$out/qpdf.txt" 2>&1 || fail "qpdf --check: $(cat "$out/qpdf.txt")"

info="$(pdfinfo "$pdf")"
grep -qx "Pages: *1" <<<"$info" || fail "pdfinfo pages: $info"
size="$(sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p' <<<"$info")"
awk -v s="$size" 'BEGIN { split(s, v, " "); d1 = v[1] - 595.2; d2 = v[2] - 841.92;
    exit !(d1 * d1 <= 1 && d2 * d2 <= 1) }' || fail "page size '$size' is not A4"

images="$(pdfimages -list "$pdf" | tail -n +3)"
[[ "$(wc -l <<<"$images")" == 1 ]] || fail "images: $images"
read -r _ _ type width height color _ bpc enc _ _ _ xppi yppi _ <<<"$images"
[[ "$type $width $height $color $bpc $enc $xppi $yppi" == "image 2480 3508 rgb 8 jpeg 300 300" ]] ||
    fail "image: $images"

pdfimages -all "$pdf" "$out/extract"
cmp -s "$out/extract-000.jpg" "$page" || fail "the PDF's stream is not the page jfif-write wrote"
djpeg -outfile /dev/null "$out/extract-000.jpg" 2>"$out/djpeg.err" || fail "djpeg failed"
[[ ! -s "$out/djpeg.err" ]] || fail "djpeg: $(cat "$out/djpeg.err")"

tiff_reads_clean() {
    tiffinfo "$1" >"$1.info" 2>&1 || fail "tiffinfo $1: $(cat "$1.info")"
    ! grep -qi "warning\|error" "$1.info" || fail "tiffinfo $1: $(cat "$1.info")"
    grep -q "Image Width: 2480 Image Length: 3508" "$1.info" || fail "tiffinfo $1: size"
}
"$build/tools/kel-tiff/kel-tiff" write "$out/page-jpeg.tif" "$out/work/page.ppm" \
    --compression jpeg
tiff_reads_clean "$out/page-jpeg.tif"
"$build/tools/kel-image/kel-image" colorspace "$out/work/page.ppm" "$out/gray.pgm" --to gray
"$build/tools/kel-image/kel-image" errordiffusion "$out/gray.pgm" "$out/bw.pbm" --kernel 0
"$build/tools/kel-tiff/kel-tiff" write "$out/page-mmr.tif" "$out/bw.pbm" --compression mmr
tiff_reads_clean "$out/page-mmr.tif"

if [[ "$failures" == 0 ]]; then rm -rf "$out"; fi
echo "scan_pdf_test: $failures checks failed"
exit $((failures != 0))
