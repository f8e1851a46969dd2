"""kel-doc kvd against outside tools: cjpeg/djpeg, libtiff's tiffcp, netpbm and the KVD reader.

usage: kvd_test.py KEL_DOC TESTDATA_KVD OUT_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import threading

KEL_DOC, TESTDATA, OUT = sys.argv[1:4]
sys.path.insert(0, TESTDATA)
import kvd_read  # noqa: E402

failures = []
checks = 0


def check(cond, what):
    global checks
    checks += 1
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def path(name):
    return os.path.join(OUT, name)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)
    return path(name)


def read(name):
    with open(name, "rb") as f:
        return f.read()


def make_inputs():
    w, h = 160, 120
    ppm = b"P6\n%d %d\n255\n" % (w, h) + bytes(
        v for y in range(h) for x in range(w) for v in ((x * 3) % 256, (y * 2) % 256, (x ^ y) % 256))
    write("a.ppm", ppm)
    jpeg = run(["cjpeg", "-quality", "85", path("a.ppm")]).stdout
    write("a.jpg", jpeg)
    write("b.jpg", run(["cjpeg", "-grayscale", path("a.ppm")]).stdout)
    pw, ph = 203, 50  # rows padded; the padding bits are set
    row = (pw + 7) // 8
    bits = bytearray()
    for y in range(ph):
        r = bytearray(row)
        for x in range(pw):
            if (x // 9 + y // 7) % 2 == 0 or x == y:
                r[x // 8] |= 0x80 >> (x % 8)
        r[-1] |= (1 << (8 * row - pw)) - 1
        bits += r
    write("b.pbm", b"P4\n%d %d\n" % (pw, ph) + bytes(bits))
    # Four flat quarters for the thumbnail's pixels.
    qw, qh = 240, 192
    write("q.pgm", b"P5\n%d %d\n255\n" % (qw, qh) + bytes(
        (40, 200)[x >= qw // 2] if y < qh // 2 else (120, 250)[x >= qw // 2]
        for y in range(qh) for x in range(qw)))
    return pw, ph, bits


def tiff_of_mmr(mmr, width, height):
    """A one-strip TIFF around G4 data, photometric min-is-white."""
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 1), (259, 3, 1, 4),
               (262, 3, 1, 0), (273, 4, 1, 0), (277, 3, 1, 1), (278, 4, 1, height),
               (279, 4, 1, len(mmr))]
    ifd_size = 2 + 12 * len(entries) + 4
    data_at = 8 + ifd_size
    out = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", len(entries))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = data_at
        out += struct.pack("<HHI", tag, typ, count)
        out += struct.pack("<HH", value, 0) if typ == 3 else struct.pack("<I", value)
    return out + struct.pack("<I", 0) + mmr


def pbm_bits_of_tiff(tiff, width, height):
    """Rows of an uncompressed one-bit TIFF as PBM bits (1 black), padding cleared."""
    plain = write("plain.tif", b"")
    run(["tiffcp", "-c", "none", write("wrapped.tif", tiff), plain])
    pbm = run(["tifftopnm", plain]).stdout if shutil.which("tifftopnm") else b""
    return pbm


def rows_of_pbm(data, width, height):
    row = (width + 7) // 8
    body = data[len(data) - row * height:]
    mask_last = (0xFF << (8 * row - width)) & 0xFF
    return [bytes(body[y * row:(y + 1) * row - 1]) + bytes([body[(y + 1) * row - 1] & mask_last])
            for y in range(height)]


def document_checks(doc, pbm_size, pbm_bits, version):
    data = read(doc)
    dump = path("dump")
    shutil.rmtree(dump, ignore_errors=True)
    os.makedirs(dump)
    s = kvd_read.read_file(data, dump)
    check(data[4] == version, "byte 4 is %d, not %d" % (data[4], version))
    t = s["trailer"]
    check(all(data[o] == 0x64 for o in t["offsets"]), "trailer offsets point at 0x64 heads")
    check(struct.unpack("<I", data[-4:])[0] == t["body_length"], "last four bytes")
    check([o["role"] for o in s["objects"]] == ["image", "thumbnail"] * 2, "object roles")
    jpeg = os.path.join(dump, "object-0.bin")
    check(read(jpeg) == read(path("a.jpg")), "JPEG bulk data verbatim")
    check(run(["djpeg", jpeg]).returncode == 0, "djpeg decodes the page")
    mmr = read(os.path.join(dump, "object-2.bin"))
    width, height = pbm_size
    pbm = pbm_bits_of_tiff(tiff_of_mmr(mmr, width, height), width, height)
    want = rows_of_pbm(b"P4\n" + bytes(pbm_bits), width, height)
    check(pbm != b"" and rows_of_pbm(pbm, width, height) == want, "MMR page gives the PBM's bits")
    # Thumbnails at 12.5 dpi of the 300 dpi pages: 160 x 120 gives 6 x 5, 203 x 50 gives 8 x 2;
    # bit 1 of the PBM page is black.
    for n, size in ((1, (6, 5)), (3, (8, 2))):
        got = thumbnail_of(dump, n)
        check(got is not None and got[0] == size, "thumbnail %d is %r, not %r" % (n, got and got[0],
                                                                                 size))
    return s


def thumbnail_of(dump, n):
    """((width, height), PNM bytes) of the thumbnail object n, or None."""
    name = os.path.join(dump, "object-%d" % n)
    bmp = name + ".raw" if os.path.exists(name + ".raw") else name + ".bin"
    pnm = run(["bmptopnm", bmp]).stdout
    head = pnm.split(b"\n", 3)
    if len(head) < 4:
        return None
    w, h = (int(v) for v in head[1].split())
    return (w, h), head[3]


def quarter_checks():
    """A gray page of four flat quarters: its 10 x 8 thumbnail keeps each quarter's level."""
    r = run([KEL_DOC, "kvd", "-o", path("q.kvd"), path("q.pgm")])
    check(r.returncode == 0, "quarters page: %s" % r.stderr)
    dump = path("qdump")
    shutil.rmtree(dump, ignore_errors=True)
    os.makedirs(dump)
    kvd_read.read_file(read(path("q.kvd")), dump)
    got = thumbnail_of(dump, 1)
    check(got is not None and got[0] == (10, 8), "quarters thumbnail size %r" % (got and got[0],))
    if got is None or got[0] != (10, 8):
        return
    px = got[1]
    channels = len(px) // 80
    for (x, y), want in (((1, 1), 40), ((8, 1), 200), ((1, 6), 120), ((8, 6), 250)):
        v = px[(y * 10 + x) * channels]
        check(abs(v - want) <= 2, "quarter at %d,%d is %d, not %d" % (x, y, v, want))


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    pw, ph, bits = make_inputs()
    pages = [path("a.jpg"), path("b.pbm")]
    quarter_checks()
    attrs = ["--attr", "1:Pages=2", "--attr", "2:Title=héllo"]
    for flags, version in (([], 10), (["--same-size"], 10)):
        doc = path("doc.kvd")
        r = run([KEL_DOC, "kvd", "-o", doc, "--creator", "kel-doc test"] + attrs + flags + pages)
        check(r.returncode == 0, "kel-doc kvd %s: %s" % (flags, r.stderr))
        if r.returncode == 0:
            s = document_checks(doc, (pw, ph), bits, version)
            values = list(s["tree"]["storages"][0]["attributes"].values())
            check(2 in values and "héllo" in values, "attributes in the tree: %r" % values)
    # Plain pages: the final version of a document without attributes.
    r = run([KEL_DOC, "kvd", "-o", path("plain.kvd")] + pages)
    check(r.returncode == 0 and read(path("plain.kvd"))[4] == 7, "version 7 without attributes")

    # Black box: two JPEG pages, checked with nothing but the file's own bytes and djpeg.
    box = path("box.kvd")
    check(run([KEL_DOC, "kvd", "-o", box, path("a.jpg"), path("b.jpg")]).returncode == 0,
          "black-box document")
    data = read(box)
    check(7 <= data[4] <= 12, "byte 4 in 7..12")
    body = struct.unpack("<I", data[-4:])[0]
    s = kvd_read.read_file(data, None)
    check(body == s["trailer"]["body_length"], "last four bytes are the trailer body length")
    for name in ("a.jpg", "b.jpg"):
        jpeg = read(path(name))
        at = data.find(jpeg)
        check(at > 0, name + " verbatim in the document")
        check(run(["djpeg"], input=data[at:at + len(jpeg)]).returncode == 0, "djpeg decodes " + name)

    # Temporary files in a folder of their own, gone afterwards; two documents at once.
    temp = path("temp")
    os.makedirs(temp)
    results = {}

    def one(n):
        results[n] = run([KEL_DOC, "kvd", "-o", path("t%d.kvd" % n), "--temp-dir", temp] + pages)
    threads = [threading.Thread(target=one, args=(n,)) for n in range(2)]
    [t.start() for t in threads]
    [t.join() for t in threads]
    for n in range(2):
        check(results[n].returncode == 0, "document %d with --temp-dir" % n)
        kvd_read.read_file(read(path("t%d.kvd" % n)), None)
    check(os.listdir(temp) == [], "temporary folder left: %r" % os.listdir(temp))

    # Failures: a missing page cancels the document.
    r = run([KEL_DOC, "kvd", "-o", path("bad.kvd"), path("a.jpg"), path("missing.jpg")])
    check(r.returncode == 1 and b"missing.jpg" in r.stderr, "a missing page is reported")
    check(not os.path.exists(path("bad.kvd")), "no partial document after a failure")
    check(run([KEL_DOC, "kvd", "-o", path("x.kvd")]).returncode == 2, "usage without pages")
    check(run([KEL_DOC, "kvd", "-o", path("x.kvd"), "--attr", "9:Bad=1", path("a.jpg")]).returncode
          == 1, "attribute kind 9 refused")
    print("%d checks, %d failed" % (checks, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
