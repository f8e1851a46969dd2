"""kel-tiff decode against netpbm and Pillow: pages made by tiffcp from PGM, PPM and PBM files in
every compression, planar configuration, fill order, byte order and strip size decode to what
tifftopnm gives, byte for byte (bilevel pages both min-is-white and, pnmtotiff's default,
min-is-black) (JPEG gray within 40 dB of what Pillow decodes; colour within
37 dB, as the JPEG decode engine upsamples chroma by replication where libjpeg interpolates); run-length CCITT
reading gives the same rows; 4-bit gray and palette pages from pnmtotiff widen as Pillow reads
them. Usage: decode_test.py KEL_TIFF OUT_DIR"""

import io
import os
import struct
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kel-image"))
from driver_batch import run_batch  # noqa: E402

KEL_TIFF, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)
failures = []


def path(name):
    return os.path.join(OUT, name)


def run(*args):
    return subprocess.run(list(args), capture_output=True)


def pnm_samples(data):
    """Header fields and the samples of a binary PNM without comments."""
    fields, at = [], 2
    need = 2 if data[:2] == b"P4" else 3
    while len(fields) < need:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(int(data[start:at]))
    return data[:2], fields, data[at + 1:]


def check(name, ok, detail=""):
    if not ok:
        failures.append(f"{name}: {detail}")


def sources(rng):
    """A smooth gray and colour picture (JPEG keeps them well) and a bilevel one."""
    y, x = np.mgrid[0:45, 0:37]
    gray = (128 + 100 * np.sin(x / 6.0) * np.cos(y / 7.0)).astype(np.uint8)
    colour = np.stack([gray, 60 + x * 3, 200 - y * 2], axis=2)
    bits = np.packbits(rng.integers(0, 2, (45, 37)).astype(np.uint8), axis=1)
    with open(path("g.pgm"), "wb") as f:
        f.write(b"P5\n37 45\n255\n" + gray.tobytes())
    with open(path("c.ppm"), "wb") as f:
        f.write(b"P6\n37 45\n255\n" + colour.astype(np.uint8).tobytes())
    with open(path("b.pbm"), "wb") as f:
        f.write(b"P4\n37 45\n" + bits.tobytes())
    for name, picture, extra in (("g", "g.pgm", []), ("c", "c.ppm", []),
                                 ("b", "b.pbm", ["-miniswhite"]), ("k", "b.pbm", [])):
        src = path(picture)
        with open(path(name + ".tif"), "wb") as f:
            f.write(run("pnmtotiff", *extra, src).stdout)


def decode(tif, out, *flags):
    result = run(KEL_TIFF, "decode", tif, out, *flags)
    return result.returncode == 0, result.stderr.decode(errors="replace")


def lossless_table():
    # tiffcp writes the machine's byte order by default, so "-L" often makes the very file an
    # earlier case made; decoding the same bytes again proves nothing new.
    decoded = set()
    checks, cases = [], []
    for src in ("g", "c", "b", "k"):
        for comp in ("none", "packbits", "lzw", "lzw:2", "zip", "zip:2", "g3", "g3:2d", "g4"):
            ccitt = comp.startswith("g")
            if ccitt and src not in "bk":
                continue
            for rows in (["-r", "1"], ["-r", "16"], []):
                for planar in ("contig", "separate"):
                    if ccitt and planar == "separate":
                        continue
                    for order in ([], ["-f", "lsb2msb"], ["-B"], ["-L"]):
                        case = f"{src} {comp} {' '.join(rows)} {planar} {' '.join(order)}"
                        tif = path("t%d.tif" % len(checks))
                        made = run("tiffcp", "-c", comp, *rows, "-p", planar, *order,
                                   path(src + ".tif"), tif)
                        if made.returncode != 0:
                            continue
                        made_bytes = open(tif, "rb").read()
                        if made_bytes in decoded:
                            continue
                        decoded.add(made_bytes)
                        want = run("tifftopnm", tif).stdout
                        for flags in ([], ["--rle"]) if ccitt else ([],):
                            out = tif[:-4] + ("-rle.pnm" if flags else ".pnm")
                            checks.append((case + (" --rle" if flags else ""), out, want))
                            cases.append((tif, out, flags))
    results = run_batch(KEL_TIFF, [["decode", tif, out, *flags] for tif, out, flags in cases])
    for (case, out, want), (status, err) in zip(checks, results):
        got = open(out, "rb").read() if status == 0 else b""
        check(case, status == 0 and got == want, err)


def with_empty_strip(source, target):
    """The bilevel page of source again, its strips followed by one of zero bytes, so that the
    reader cannot take the strips as one stream."""
    page = Image.open(source)
    offsets, counts = list(page.tag_v2[273]), list(page.tag_v2[279])
    data = open(source, "rb").read()
    strips = b"".join(data[o:o + c] for o, c in zip(offsets, counts))
    at, new_offsets = 8, []
    for c in counts:
        new_offsets.append(at)
        at += c
    new_offsets.append(at)
    counts.append(0)
    ifd = 8 + len(strips)
    extra = ifd + 2 + 9 * 12 + 4
    entries = [(256, 4, [page.width]), (257, 4, [page.height]), (258, 3, [1]), (259, 3, [4]),
               (262, 3, [0]), (273, 4, new_offsets), (277, 3, [1]),
               (278, 4, [page.tag_v2[278]]), (279, 4, counts)]
    out, tail = struct.pack("<2sHI", b"II", 42, ifd) + strips, b""
    out += struct.pack("<H", len(entries))
    for tag, kind, vals in entries:
        packed = struct.pack("<%d%s" % (len(vals), "I" if kind == 4 else "H"), *vals)
        if len(packed) <= 4:
            out += struct.pack("<HHI", tag, kind, len(vals)) + packed.ljust(4, b"\0")
        else:
            out += struct.pack("<HHII", tag, kind, len(vals), extra + len(tail))
            tail += packed
    open(target, "wb").write(out + struct.pack("<I", 0) + tail)


def strip_by_strip():
    source, tif = path("g4r16.tif"), path("g4empty.tif")
    run("tiffcp", "-c", "g4", "-r", "16", path("b.tif"), source)
    with_empty_strip(source, tif)
    want = run("tifftopnm", source).stdout
    for flags in ([], ["--rle"]):
        ok, err = decode(tif, path("empty.pnm"), *flags)
        got = open(path("empty.pnm"), "rb").read() if ok else b""
        check(f"g4 with an empty strip {flags}", ok and got == want, err)


def psnr(a, b):
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def jpeg_table():
    for src in ("g", "c"):
        for rows in (["-r", "16"], []):
            tif = path("j.tif")
            run("tiffcp", "-c", "jpeg", *rows, path(src + ".tif"), tif)
            want = np.asarray(Image.open(tif).convert("L" if src == "g" else "RGB"))
            ok, err = decode(tif, path("j.pnm"))
            if not ok:
                check(f"jpeg {src} {rows}", False, err)
                continue
            _, fields, samples = pnm_samples(open(path("j.pnm"), "rb").read())
            got = np.frombuffer(samples, np.uint8).reshape(want.shape)
            floor = 40 if src == "g" else 37
            check(f"jpeg {src} {rows}", psnr(got, want) >= floor, f"{psnr(got, want):.1f} dB")
    tif = path("js.tif")
    run("tiffcp", "-c", "jpeg", "-p", "separate", path("c.tif"), tif)
    ok, err = decode(tif, path("js.pnm"))
    check("planar jpeg refused", not ok and "0x80200000" in err, err)


def four_bit_and_palette(rng):
    gray = rng.integers(0, 16, (9, 7)).astype(np.uint8)
    with open(path("g4.pgm"), "wb") as f:
        f.write(b"P5\n7 9\n15\n" + gray.tobytes())
    with open(path("g4.tif"), "wb") as f:
        f.write(run("pnmtotiff", path("g4.pgm")).stdout)
    ok, err = decode(path("g4.tif"), path("g4.pnm"))
    got = pnm_samples(open(path("g4.pnm"), "rb").read())[2] if ok else b""
    check("4-bit gray widened", got == (gray * 0x11).tobytes(), err)
    colours = rng.integers(0, 256, (12, 3)).astype(np.uint8)
    picture = colours[rng.integers(0, 12, (11, 9))]
    with open(path("p.ppm"), "wb") as f:
        f.write(b"P6\n9 11\n255\n" + picture.tobytes())
    for bits in ("4", "8"):
        tif = path(f"p{bits}.tif")
        with open(tif, "wb") as f:
            f.write(run("pnmtotiff", "-indexbits", bits, path("p.ppm")).stdout)
        want = Image.open(tif)
        ok, err = decode(tif, path("p.raw"), "--raw")
        got = open(path("p.raw"), "rb").read() if ok else b""
        check(f"{bits}-bit palette indices", got == np.asarray(want).astype(np.uint8).tobytes(),
              err)


def main():
    rng = np.random.default_rng(56)
    sources(rng)
    lossless_table()
    strip_by_strip()
    jpeg_table()
    four_bit_and_palette(rng)
    for failure in failures:
        print("FAIL", failure)
    print(f"{0 if failures else 1} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
