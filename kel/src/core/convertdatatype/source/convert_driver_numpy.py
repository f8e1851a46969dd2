"""kel-image convert and endian against numpy: a 16-bit PGM of more than 65,536 samples into
8 bits by 1/257 (the table route) equals np.floor(v * (1/257) + 0.5); a 16 x 16 PGM of 255
into signed 8 bits by 0.5 (the shift route) gives 0x7F everywhere; endian --order 0 and 2
equal numpy's byteswap() of the host-order samples, --order 1 leaves them.
Usage: convert_driver_numpy.py KEL_IMAGE OUT_DIR"""

import os
import subprocess
import sys

import numpy as np


def run(tool, *args):
    result = subprocess.run([tool] + [str(a) for a in args], capture_output=True)
    return result.returncode == 0, result.stderr


def pgm16_samples(path):
    data = open(path, "rb").read()
    head = data.split(b"\n", 3)
    width, height = map(int, head[1].split())
    return np.frombuffer(head[3], dtype=">u2", count=width * height), head[3]


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    failures = []
    rng = np.random.default_rng(115)
    v = rng.integers(0, 65536, (301, 290)).astype(">u2")
    v[0, :4] = [0, 65535, 128, 129]
    r16 = os.path.join(out_dir, "r16.pgm")
    with open(r16, "wb") as f:
        f.write(b"P5\n290 301\n65535\n" + v.tobytes())
    out = os.path.join(out_dir, "out.pgm")
    ok, err = run(tool, "convert", r16, out, "--type", "u_integer", "--bits", 8,
                  "--scale", "0.0038910505836575876", "--offset", 0)
    expected = np.floor(v.astype(np.float64) * (1 / 257) + 0.5).astype(np.uint8)
    got = open(out, "rb").read()[-v.size:] if ok else b""
    if not ok or got != expected.tobytes():
        failures.append("u16 -> u8 by 1/257: %r" % err)

    g8 = os.path.join(out_dir, "g8.pgm")
    with open(g8, "wb") as f:
        f.write(b"P5\n16 16\n255\n" + bytes([255]) * 256)
    raw = os.path.join(out_dir, "g8_s8.raw")
    ok, err = run(tool, "convert", g8, raw, "--type", "s_integer", "--bits", 8, "--scale", 0.5,
                  "--offset", 0)
    if not ok or open(raw, "rb").read() != b"\x7f" * 256:
        failures.append("u8 -> s8 by 0.5: %r" % err)
    if run(tool, "convert", g8, os.path.join(out_dir, "s8.pgm"), "--type", "s_integer",
           "--bits", 8, "--scale", 1, "--offset", 0)[0]:
        failures.append("signed samples written as PGM")

    host = v.astype("<u2")
    for order, want in ((0, host.byteswap()), (2, host.byteswap()), (1, host)):
        swapped = os.path.join(out_dir, "endian%d.raw" % order)
        ok, err = run(tool, "endian", r16, swapped, "--order", order)
        if not ok or open(swapped, "rb").read() != want.tobytes():
            failures.append("endian --order %d: %r" % (order, err))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
