#!/usr/bin/env bash
# Black-box checks of fmtlib-cli pdf on pages made by cjpeg and tiffcp: the files pass qpdf,
# poppler lists the right images and gives the coded streams back unchanged, the rendered pages
# match djpeg's and libtiff's decodes, and an OCR text file's words come back as text.
set -euo pipefail
cli="$1"
python3="$2"
pdf_check="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

/usr/bin/python3 - <<'PY'
from PIL import Image, ImageDraw, ImageOps
im = Image.new("RGB", (320, 240), "white")
d = ImageDraw.Draw(im)
d.ellipse((20, 20, 300, 220), fill=(200, 30, 40))
d.rectangle((60, 70, 140, 170), fill=(20, 120, 220))
im.save("colour.ppm")
im.convert("L").save("gray.pgm")
bw = Image.new("1", (333, 211), 1)
db = ImageDraw.Draw(bw)
db.rectangle((10, 10, 200, 90), fill=0)
db.ellipse((120, 60, 320, 200), fill=0)
db.line((0, 210, 332, 0), fill=1, width=3)
# Stored inverted, so that white is 0 once the file says min-is-white.
ImageOps.invert(bw.convert("L")).convert("1").save("bilevel.tif", dpi=(200, 200))
PY
cjpeg -quality 90 colour.ppm > colour.jpg
cjpeg -quality 90 -grayscale gray.pgm > gray.jpg
tiffset -s 262 0 bilevel.tif
tiffcp -c g4 -r 100000 bilevel.tif g4.tif

# The coded bytes of the TIFF's single strip.
/usr/bin/python3 - g4.tif g4.strip <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
e = "<" if data[:2] == b"II" else ">"
ifd = struct.unpack(e + "I", data[4:8])[0]
count = struct.unpack(e + "H", data[ifd:ifd + 2])[0]
tags = {}
for k in range(count):
    tag, typ, n, value = struct.unpack(e + "HHII", data[ifd + 2 + 12 * k:ifd + 14 + 12 * k])
    if typ == 3:
        value = struct.unpack(e + "H", data[ifd + 10 + 12 * k:ifd + 12 + 12 * k])[0]
    tags[tag] = value
open(sys.argv[2], "wb").write(data[tags[273]:tags[273] + tags[279]])
PY

"$cli" pdf -o one.pdf colour.jpg && qpdf --check one.pdf > /dev/null &&
    pdfimages -all one.pdf one && cmp one-000.jpg colour.jpg

"$cli" pdf -o all.pdf colour.jpg gray.jpg g4.tif
qpdf --check all.pdf > /dev/null
pdfinfo all.pdf | grep "^Pages: *3$" >/dev/null
pdfinfo all.pdf | grep "^Producer:" >/dev/null
pdfimages -list all.pdf | awk 'NR > 2 {print $1, $4, $5, $6, $8, $9}' > list.txt
printf '%s\n' "1 320 240 rgb 8 jpeg" "2 320 240 gray 8 jpeg" "3 333 211 gray 1 ccitt" |
    diff - list.txt
pdfimages -all all.pdf x
cmp x-000.jpg colour.jpg
cmp x-001.jpg gray.jpg
cmp x-002.ccitt g4.strip
echo "pdf streams: ok"

# Rendered at the pages' own resolution, without anti-aliasing.
pdftoppm -r 72 -f 1 -l 1 -aa no -aaVector no all.pdf colour
pdftoppm -r 72 -f 2 -l 2 -gray -aa no -aaVector no all.pdf gray
pdftoppm -r 200 -f 3 -l 3 -mono -aa no -aaVector no all.pdf bilevel
pdfimages -png -f 3 -l 3 all.pdf decoded
djpeg colour.jpg > colour.djpeg.ppm
djpeg -grayscale gray.jpg > gray.djpeg.pgm
/usr/bin/python3 - <<'PY'
import glob
import numpy as np
from PIL import Image
def load(pattern):
    return np.asarray(Image.open(glob.glob(pattern)[0]), dtype=np.int32)
# Poppler's decoder and resampler blend neighbours at sharp edges: every rendered sample lies
# within the range of the decoded 3 x 3 neighbourhood, and the mean difference is small.
def neighbourhood(b, pick):
    p = np.pad(b, [(1, 1), (1, 1)] + [(0, 0)] * (b.ndim - 2), mode="edge")
    shifted = [p[1 + dy:p.shape[0] - 1 + dy, 1 + dx:p.shape[1] - 1 + dx]
               for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
    return pick(np.stack(shifted), axis=0)
for rendered, decoded in (("colour-*.ppm", "colour.djpeg.ppm"), ("gray-*.pgm", "gray.djpeg.pgm")):
    a, b = load(rendered), load(decoded)
    assert a.shape == b.shape, (rendered, a.shape, b.shape)
    assert np.abs(a - b).mean() < 2.5, rendered
    assert (a >= neighbourhood(b, np.min) - 12).all() and (a <= neighbourhood(b, np.max) + 12).all(), rendered
# Poppler's decode of the CCITT stream equals libtiff's; its render differs at most on edges
# (the page is 211 / 200 inch high, which the renderer rounds up to 212 rows).
tiff = np.asarray(Image.open("g4.tif").convert("1"), dtype=bool)
assert 0.05 < tiff.mean() < 0.95, "the bilevel page has content"
decoded = np.asarray(Image.open(glob.glob("decoded-*.png")[0]).convert("1"), dtype=bool)
assert (decoded == tiff).all(), "poppler's decode differs from libtiff's"
page = (load("bilevel-*.pbm") != 0)[:tiff.shape[0]]
assert page.shape == tiff.shape, page.shape
edge = neighbourhood(tiff.astype(np.int32), np.min) != neighbourhood(tiff.astype(np.int32), np.max)
assert (page == tiff)[~edge].all(), "bilevel page differs from libtiff away from edges"
PY
echo "pdf renders: ok"

# A min-is-black G4 page would need a decode array the writer never writes.
tiffcp -c g4 -r 100000 bilevel.tif black.tif
tiffset -s 262 1 black.tif
for page in colour.ppm black.tif; do
    if "$cli" pdf -o bad.pdf "$page" 2> /dev/null; then
        echo "$page should be refused" >&2
        exit 1
    fi
done
[ ! -e bad.pdf ]
echo "pdf refuses other pages: ok"

# The issue's document: gray, colour and G4 pages at their own sizes.
"$cli" pdf -o doc.pdf gray.jpg colour.jpg g4.tif && qpdf --check doc.pdf > /dev/null
pdfinfo doc.pdf | grep "^Pages: *3$" >/dev/null
pdfimages -list doc.pdf | awk 'NR > 2 {print $4, $5, $9}' > doc.txt
printf '%s\n' "320 240 jpeg" "320 240 jpeg" "333 211 ccitt" | diff - doc.txt

# An OCR text layer in CP1252 on the colour page (320 x 240 samples at 72 dpi): the words come
# back from pdftotext, and the OCR file given stays where it was.
printf 'V;1,0\nR;0\nS;0\nL;CP1252,EN\nF;1,20,0,0,0,"H"\nC;1\nW;20,40,120,70,70,5,Hello\nW;140,40,260,70,70,5,World\nG;\nW;20,100,200,130,130,6,Caf\xe9s!\n' > page.navo
"$cli" pdf -o ocr.pdf --ocr page.navo colour.jpg gray.jpg
qpdf --check ocr.pdf > /dev/null
[ -e page.navo ]
pdftotext -f 1 -l 1 ocr.pdf - | tr -s ' \n' '  ' | grep "Hello World Cafés!" >/dev/null
[ -z "$(pdftotext -f 2 -l 2 ocr.pdf - | tr -d ' \n\f')" ]
echo "pdf OCR text: ok"

# The same pages through the linearized writer: a linearized file that qpdf and poppler take,
# with the first page's OCR words.
"$cli" pdf --linearized -o l.pdf gray.jpg g4.tif colour.jpg && qpdf --check-linearization l.pdf
pdfinfo l.pdf | grep 'Optimized: *yes' >/dev/null
pdfinfo l.pdf | grep "^Pages: *3$" >/dev/null
pdfimages -list l.pdf | awk 'NR > 2 {print $4, $5, $9}' | sort > l.txt
printf '%s\n' "320 240 jpeg" "320 240 jpeg" "333 211 ccitt" | sort | diff - l.txt
"$cli" pdf --linearized -o locr.pdf --ocr page.navo colour.jpg gray.jpg
qpdf --check-linearization locr.pdf > /dev/null
[ -e page.navo ]
pdftotext -f 1 -l 1 locr.pdf - > locr.txt
for word in Hello World 'Cafés!'; do grep -F "$word" locr.txt >/dev/null; done
echo "pdf --linearized: ok"

# The OCR layer on a later page only, plain and linearized: page 1 has no text of its own.
"$cli" pdf -o later.pdf gray.jpg --ocr page.navo colour.jpg
"$cli" pdf --linearized -o llater.pdf gray.jpg --ocr page.navo colour.jpg
for f in later.pdf llater.pdf; do
    pdftotext -f 2 -l 2 "$f" - | tr -s ' \n' '  ' | grep "Hello World Cafés!" >/dev/null
done
echo "pdf OCR on a later page: ok"

# Every file written above, as strict outside readers meet it.
"$python3" "$pdf_check" ./*.pdf
echo "pdf black box: ok"
