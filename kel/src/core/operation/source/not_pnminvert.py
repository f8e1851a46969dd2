"""kel-image not against netpbm's pnminvert: 8- and 16-bit PGM and PBM (input fill bits set),
byte for byte, the PBM fill bits masked. Usage: not_pnminvert.py KEL_IMAGE OUT_DIR"""

import os
import random
import subprocess
import sys


def pnm(kind, width, height, maxval, data):
    head = b"P%d\n%d %d\n" % (kind, width, height)
    if kind != 4:
        head += b"%d\n" % maxval
    return head + data


def header_length(data, fields):
    """Bytes of a PNM header with the given number of numeric fields after the magic."""
    at, seen = 2, 0
    while seen < fields:
        while data[at:at + 1].isspace():
            at += 1
        while data[at:at + 1].isdigit():
            at += 1
        seen += 1
    return at + 1


def masked(data, width):
    """A PBM with the bits after each row's last pixel cleared."""
    start = header_length(data, 2)
    row = (width + 7) // 8
    body = bytearray(data[start:])
    if width % 8:
        keep = (0xFF << (8 - width % 8)) & 0xFF
        for i in range(row - 1, len(body), row):
            body[i] &= keep
    return data[:start] + bytes(body)


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(25)
    failures = []
    for width in (1, 7, 8, 9, 33, 300):
        height = 4
        row = (width + 7) // 8
        images = {
            "pgm8": (pnm(5, width, height, 255, rng.randbytes(width * height)), False),
            "pgm16": (pnm(5, width, height, 65535, rng.randbytes(2 * width * height)), False),
            # Fill bits set: the inversion must not let them into the pixels.
            "pbm": (pnm(4, width, height, 1, bytes(rng.randrange(256) | (0 if width % 8 == 0 else
                    0xFF >> (width % 8)) if i % row == row - 1 else rng.randrange(256)
                    for i in range(row * height))), True),
        }
        for name, (data, bilevel) in images.items():
            src = os.path.join(out_dir, "%s_%d.pnm" % (name, width))
            ours = os.path.join(out_dir, "%s_%d.not.pnm" % (name, width))
            with open(src, "wb") as f:
                f.write(data)
            result = subprocess.run([tool, "not", src, ours], capture_output=True)
            reference = subprocess.run(["pnminvert", src], capture_output=True, check=True).stdout
            got = open(ours, "rb").read() if result.returncode == 0 else b""
            if bilevel:
                got, reference = masked(got, width), masked(reference, width)
            if got != reference:
                failures.append("%s width %d: %r" % (name, width, result.stderr))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
