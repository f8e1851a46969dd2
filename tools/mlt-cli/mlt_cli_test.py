"""Black-box test of mlt-cli: the example page round-trips byte for byte, and its stream
is what an independent reader of the record layout finds. Also the 48-byte stream of an empty
page. Usage: mlt_cli_test.py MLT_CLI OUT_DIR"""

import filecmp
import os
import struct
import subprocess
import sys

HEADER = struct.Struct("<4sIIIIIiI")
OBJECT = struct.Struct("<IiiII4fiiIII4IIIIII")
TRAILER = struct.Struct("<4sIII")
assert HEADER.size == 32 and OBJECT.size == 92 and TRAILER.size == 16


def parse(data):
    """Header fields, the object records and the trailer count of one stream."""
    header = HEADER.unpack_from(data, 0)
    at = HEADER.size
    objects = []
    while data[at:at + 4] != b"FMA#":
        record = OBJECT.unpack_from(data, at)
        length = record[-1]
        at += OBJECT.size + (length + 3) // 4 * 4
        objects.append(record)
    magic, count, r1, r2 = TRAILER.unpack_from(data, at)
    assert magic == b"FMA#" and r1 == 0 and r2 == 0
    assert at + TRAILER.size == len(data), "bytes after the trailer"
    return header, objects, count


def write_fixtures(out):
    w, h = 40, 24
    with open(os.path.join(out, "bg.pgm"), "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (w, h))
        f.write(bytes((x * 6 + y * 3) % 256 for y in range(h) for x in range(w)))
    mw, mh = 19, 9
    rows = bytearray()
    for y in range(mh):
        # Padding bits set: only the width's bits may count.
        bits = [1 if (x + y) % 3 == 0 else 0 for x in range(mw)] + [1] * (8 - mw % 8)
        for i in range(0, len(bits), 8):
            rows.append(int("".join(map(str, bits[i:i + 8])), 2))
    with open(os.path.join(out, "mask.pbm"), "wb") as f:
        f.write(b"P4\n%d %d\n" % (mw, mh) + bytes(rows))
    subprocess.run(["cjpeg", "-grayscale", "-outfile", os.path.join(out, "bg.jpg"),
                    os.path.join(out, "bg.pgm")], check=True)
    return (w, h), (mw, mh)


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    (w, h), (mw, mh) = write_fixtures(out)
    a, b = os.path.join(out, "a.amf"), os.path.join(out, "b.amf")
    subprocess.run([cli, "example", "--jpeg", os.path.join(out, "bg.jpg"), "--mask",
                    os.path.join(out, "mask.pbm"), "--amf", a, "--rewrite", b], check=True)
    assert filecmp.cmp(a, b, shallow=False), "rewritten stream differs"

    data = open(a, "rb").read()
    header, objects, count = parse(data)
    assert header == (b"#AMF", 0x00010000, 300, 300, w, h, 0, 0), header
    assert len(objects) == 2 and count == 3, (len(objects), count)
    jpeg = open(os.path.join(out, "bg.jpg"), "rb").read()
    image, paint = objects
    assert image[:5] == (1, 0, 0, w, h) and image[11:14] == (0, 8, 0x10001), image
    assert image[18:] == (w, h, 300, 0, len(jpeg)), image
    assert data[32 + 92:32 + 92 + len(jpeg)] == jpeg, "JPEG bytes not carried unchanged"
    assert paint[:5] == (2, 4, 2, mw, mh) and paint[11:18] == (0, 8, 0x30001, 200, 30, 40, 0), paint
    assert paint[18:22] == (mw, mh, 110, 0), paint

    empty = os.path.join(out, "empty.amf")
    subprocess.run([cli, "empty", "100", "50", empty], check=True)
    golden = bytes.fromhex("23414D46 00000100 2C010000 2C010000 64000000 32000000"
                           "00000000 00000000 464D4123 01000000 00000000 00000000")
    assert open(empty, "rb").read() == golden
    assert parse(golden) == ((b"#AMF", 0x00010000, 300, 300, 100, 50, 0, 0), [], 1)

    dump = subprocess.run([cli, "dump", a], check=True, capture_output=True, text=True).stdout
    assert dump.count("object type=") == 2 and "trailer count=3" in dump, dump
    # Refused streams exit 1 with the reason and nothing else (no leak report of the sanitizer).
    for name, broken in (("cut_header", data[:20]), ("cut_object", data[:32 + 40]),
                         ("no_trailer", data[:-12])):
        path = os.path.join(out, name + ".amf")
        open(path, "wb").write(broken)
        refused = subprocess.run([cli, "dump", path], capture_output=True, text=True)
        assert refused.returncode == 1, (name, refused.returncode, refused.stderr)
        assert "Sanitizer" not in refused.stderr, (name, refused.stderr)
    print("mlt-cli: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
