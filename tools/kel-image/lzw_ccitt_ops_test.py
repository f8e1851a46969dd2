"""kel-image lzw-decode, ccitt-op-encode and decode-to-raw from the outside: a PPM through
pnmtotiff and tiffcp -c lzw:2 decodes back to itself from the bare strip; a PBM coded as MMR (or
MH) from raw rows and from run-length lines gives the same file, which decode-to-raw turns back
into the page. Usage: lzw_ccitt_ops_test.py KEL_IMAGE OUT_DIR"""

import os
import random
import struct
import subprocess
import sys


def pnm_raster(data):
    """Width, height and the raster of a binary PNM (P4, P5 or P6, comments allowed)."""
    fields, at = [], 2
    wanted = 2 if data[:2] == b"P4" else 3
    while len(fields) < wanted:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(int(data[start:at]))
    return fields[0], fields[1], data[at + 1:]


def single_strip(tiff):
    """The bytes of a TIFF's only strip, found through tags 273 and 279."""
    order = "<" if tiff[:2] == b"II" else ">"
    (ifd,) = struct.unpack(order + "I", tiff[4:8])
    (count,) = struct.unpack(order + "H", tiff[ifd:ifd + 2])
    values = {}
    for i in range(count):
        entry = tiff[ifd + 2 + 12 * i:ifd + 14 + 12 * i]
        tag, kind, n = struct.unpack(order + "HHI", entry[:8])
        if tag in (273, 279):
            assert n == 1, "more than one strip"
            fmt = order + ("H" if kind == 3 else "I")
            (values[tag],) = struct.unpack(fmt, entry[8:8 + struct.calcsize(fmt)])
    return tiff[values[273]:values[273] + values[279]]


def run(*command):
    result = subprocess.run(command, capture_output=True)
    if result.returncode != 0:
        raise SystemExit("%s failed: %s" % (" ".join(command), result.stderr.decode()))
    return result.stdout


def photo_page(rng, width, height):
    """Smooth RGB gradients with some noise, where the predictor pays."""
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            pixels += bytes(((x * 3 + y) & 255, (y * 2) & 255,
                             (x + rng.randrange(4)) & 255))
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(pixels)


def text_page(rng, width, height):
    """Black blocks on white, packed P4 rows (1 is black), the padding bits clear."""
    rows = [bytearray((width + 7) // 8) for _ in range(height)]
    for _ in range(300):
        left, top = rng.randrange(width - 20), rng.randrange(height - 10)
        for y in range(top, top + rng.randrange(1, 10)):
            for x in range(left, left + rng.randrange(1, 20)):
                rows[y][x // 8] |= 0x80 >> (x % 8)
    return b"P4\n%d %d\n" % (width, height) + b"".join(rows)


def main():
    kel_image, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    path = lambda name: os.path.join(out, name)
    rng = random.Random(32)
    failures = 0

    width, height = 211, 97
    with open(path("page.ppm"), "wb") as f:
        f.write(photo_page(rng, width, height))
    with open(path("page.tif"), "wb") as f:
        f.write(run("pnmtotiff", path("page.ppm")))
    run("tiffcp", "-c", "lzw:2", "-r", "100000", path("page.tif"), path("p.tif"))
    with open(path("p.tif"), "rb") as f:
        strip = single_strip(f.read())
    with open(path("p.lzw"), "wb") as f:
        f.write(strip)
    run(kel_image, "lzw-decode", path("p.lzw"), path("back.ppm"), "--width", str(width),
        "--height", str(height), "--channels", "3", "--predictor")
    with open(path("page.ppm"), "rb") as a, open(path("back.ppm"), "rb") as b:
        same = pnm_raster(a.read()) == pnm_raster(b.read())
    print("lzw-decode of the tiffcp -c lzw:2 strip:", "ok" if same else "FAILED")
    failures += not same

    width, height = 1000, 300
    with open(path("page.pbm"), "wb") as f:
        f.write(text_page(rng, width, height))
    for code in ("mmr", "mh"):
        raw_coded, rle_coded = path("a." + code), path("a-rle." + code)
        run(kel_image, "ccitt-op-encode", path("page.pbm"), raw_coded, "--" + code)
        run(kel_image, "ccitt-op-encode", path("page.pbm"), rle_coded, "--" + code, "--via-rle")
        same = subprocess.run(["cmp", "-s", raw_coded, rle_coded]).returncode == 0
        print("ccitt-op-encode --%s from rows and from run lines:" % code,
              "ok" if same else "FAILED")
        failures += not same
        run(kel_image, "decode-to-raw", raw_coded, path("back.pbm"), "--type", code, "--width",
            str(width), "--height", str(height))
        with open(path("page.pbm"), "rb") as a, open(path("back.pbm"), "rb") as b:
            same = pnm_raster(a.read()) == pnm_raster(b.read())
        print("decode-to-raw --type %s:" % code, "ok" if same else "FAILED")
        failures += not same

    print("%d passed, %d failed" % (5 - failures, failures))
    return 1 if failures else 0


sys.exit(main())
