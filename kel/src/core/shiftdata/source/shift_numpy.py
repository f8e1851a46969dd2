"""kel-image shift against numpy: a 16-bit ramp (pgmramp, then pamdepth 65535) into 8 bits by
-8 with and without --clip, and an 8-bit PGM into signed 8 bits with --clip to .raw.
Usage: shift_numpy.py KEL_IMAGE OUT_DIR"""

import os
import subprocess
import sys

import numpy as np


def pgm_samples(path):
    data = open(path, "rb").read()
    fields, at = [], 2
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while data[at:at + 1].isdigit():
            at += 1
        fields.append(int(data[start:at]))
    width, height, maxval = fields
    dtype = ">u2" if maxval > 255 else "u1"
    return np.frombuffer(data[at + 1:], dtype=dtype, count=width * height).astype(np.int64)


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    ramp8 = os.path.join(out_dir, "ramp8.pgm")
    ramp16 = os.path.join(out_dir, "ramp16.pgm")
    with open(ramp8, "wb") as f:
        f.write(subprocess.run(["pgmramp", "-lr", "600", "3"], capture_output=True,
                               check=True).stdout)
    with open(ramp16, "wb") as f:
        f.write(subprocess.run(["pamdepth", "65535", ramp8], capture_output=True,
                               check=True).stdout)
    v = pgm_samples(ramp16)
    failures = []
    for clip, expected in ((True, np.minimum((v + 128) >> 8, 255)), (False, ((v + 128) >> 8) & 255)):
        out = os.path.join(out_dir, "ramp8_%s.pgm" % ("clip" if clip else "wrap"))
        args = [tool, "shift", ramp16, out, "--bits", "8", "--type", "u_integer", "--shift", "-8"]
        result = subprocess.run(args + (["--clip"] if clip else []), capture_output=True)
        if result.returncode != 0 or not np.array_equal(pgm_samples(out), expected):
            failures.append("16 -> 8 by -8, clip %s: %r" % (clip, result.stderr))
    gray = os.path.join(out_dir, "gray8.pgm")
    with open(gray, "wb") as f:
        f.write(b"P5\n4 1\n255\n" + bytes([200, 127, 0, 255]))
    raw = os.path.join(out_dir, "gray8_s8.raw")
    result = subprocess.run([tool, "shift", gray, raw, "--bits", "8", "--type", "s_integer",
                             "--shift", "0", "--clip"], capture_output=True)
    if result.returncode != 0 or list(np.fromfile(raw, dtype=np.int8)) != [127, 127, 0, 127]:
        failures.append("u8 -> s8 with --clip: %r" % result.stderr)
    # A signed result is refused as PNM.
    if subprocess.run([tool, "shift", gray, os.path.join(out_dir, "s8.pgm"), "--bits", "8",
                       "--type", "s_integer", "--shift", "0"], capture_output=True).returncode == 0:
        failures.append("signed samples written as PGM")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
