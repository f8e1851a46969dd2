"""kel-image ccitt-decode and ccitt-encode against netpbm and libtiff's tools: pbmtog3 streams
decode to the page, our MH output decodes with g3topbm, and our MMR output wrapped in a one-strip
TIFF gives the page through tiffcp -c none. Usage: ccitt_test.py KEL_IMAGE OUT_DIR"""

import os
import random
import struct
import subprocess
import sys

WIDTH = 1728


def text_page(rng, width, height):
    """Rows of strokes on white, packed P4 rows (1 is black)."""
    rows = [bytearray((width + 7) // 8) for _ in range(height)]
    for top in range(4, height - 20, 24):
        for left in range(40, width - 60, 22):
            if rng.random() < 0.15:
                continue
            shape = rng.randrange(1, 16)
            for y in range(top, top + 18):
                for x in range(left, left + 16):
                    dx, dy = x - left, y - top
                    if ((shape & 1 and dx < 3) or (shape & 2 and dy < 3) or
                            (shape & 4 and 9 < dy < 12) or (shape & 8 and dx > 12)):
                        rows[y][x // 8] |= 0x80 >> (x % 8)
    rows[1] = bytearray(b"\xff" * len(rows[1]))  # one all-black line
    return b"P4\n%d %d\n" % (width, height) + b"".join(rows)


def raster(pbm):
    """The rows of a P4 file (netpbm's may put a comment or other white space in the head)."""
    fields, at = [], 2
    while len(fields) < 2:
        while pbm[at:at + 1].isspace():
            at += 1
        if pbm[at:at + 1] == b"#":
            at = pbm.index(b"\n", at)
            continue
        start = at
        while not pbm[at:at + 1].isspace():
            at += 1
        fields.append(int(pbm[start:at]))
    return fields, pbm[at + 1:]


def one_strip_tiff(width, height, strip):
    """A little-endian TIFF of one CCITT T.6 strip, min-is-white."""
    tags = [(256, 4, width), (257, 4, height), (258, 3, 1), (259, 3, 4), (262, 3, 0),
            (273, 4, 0), (277, 3, 1), (278, 4, height), (279, 4, len(strip))]
    ifd_at = 8
    data_at = ifd_at + 2 + 12 * len(tags) + 4
    entries = b"".join(struct.pack("<HHI", tag, kind, 1) +
                       (struct.pack("<HH", value, 0) if kind == 3 else
                        struct.pack("<I", data_at if tag == 273 else value))
                       for tag, kind, value in tags)
    return (b"II*\x00" + struct.pack("<I", ifd_at) + struct.pack("<H", len(tags)) + entries +
            b"\x00\x00\x00\x00" + strip)


def tiff_strips(tiff):
    """The concatenated strips of the first image of a little-endian TIFF."""
    assert tiff[:4] == b"II*\x00", "tiffcp wrote a big-endian file"
    ifd = struct.unpack_from("<I", tiff, 4)[0]
    fields = {}
    for i in range(struct.unpack_from("<H", tiff, ifd)[0]):
        entry = ifd + 2 + 12 * i
        tag, kind, n = struct.unpack_from("<HHI", tiff, entry)
        if tag not in (273, 279):  # StripOffsets, StripByteCounts: SHORT or LONG
            continue
        form, size = ("<H", 2) if kind == 3 else ("<I", 4)
        at = entry + 8 if n * size <= 4 else struct.unpack_from("<I", tiff, entry + 8)[0]
        fields[tag] = [struct.unpack_from(form, tiff, at + k * size)[0] for k in range(n)]
    return b"".join(tiff[o:o + c] for o, c in zip(fields[273], fields[279]))


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, **kwargs)


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(31)
    height = 160
    page = text_page(rng, WIDTH, height)
    page_path = os.path.join(out_dir, "page.pbm")
    with open(page_path, "wb") as f:
        f.write(page)
    _, want = raster(page)
    failures = []

    for extra, ours in (([], []), (["-align8"], ["--align"])):
        g3 = run("pbmtog3", *extra, page_path).stdout
        g3_path = os.path.join(out_dir, "netpbm.g3")
        out = os.path.join(out_dir, "netpbm.pbm")
        with open(g3_path, "wb") as f:
            f.write(g3)
        result = run(tool, "ccitt-decode", g3_path, out, "--mh", "--width", str(WIDTH),
                     "--height", str(height), *ours)
        if result.returncode != 0 or raster(open(out, "rb").read())[1] != want:
            failures.append("pbmtog3 %s stream: %r" % (extra, result.stderr))

    for options in ([], ["--align"]):
        coded = os.path.join(out_dir, "ours.g3")
        result = run(tool, "ccitt-encode", page_path, coded, "--mh", *options)
        back = run("g3topbm", coded).stdout
        if result.returncode != 0 or raster(back)[1] != want:
            failures.append("ccitt-encode --mh %s: g3topbm gives another page" % options)

    coded = os.path.join(out_dir, "ours.g4")
    result = run(tool, "ccitt-encode", page_path, coded, "--mmr")
    wrapped = os.path.join(out_dir, "ours_g4.tif")
    plain = os.path.join(out_dir, "ours_plain.tif")
    with open(wrapped, "wb") as f:
        f.write(one_strip_tiff(WIDTH, height, open(coded, "rb").read()))
    copied = run("tiffcp", "-c", "none", wrapped, plain)
    if result.returncode != 0 or copied.returncode != 0 or \
            tiff_strips(open(plain, "rb").read()) != want:
        failures.append("ccitt-encode --mmr: tiffcp -c none gives another page %r" % copied.stderr)

    back = os.path.join(out_dir, "ours_g4.pbm")
    result = run(tool, "ccitt-decode", coded, back, "--mmr", "--width", str(WIDTH), "--height",
                 str(height))
    if result.returncode != 0 or raster(open(back, "rb").read())[1] != want:
        failures.append("ccitt-decode --mmr of our stream: %r" % result.stderr)

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
