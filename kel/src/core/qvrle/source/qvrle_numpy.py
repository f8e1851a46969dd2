"""numpy reference for the run-length line tests.

andor SEED COUNT: prints COUNT lines "width|runs a|runs b|runs a&b|runs a|b" for random rows.
roundtrip KEL_IMAGE DIR: rle-encode / rle-decode through the driver (one batch) for widths 1
to 70; the pairs must be numpy's runs and the decoded rows the input without its padding
bits."""

import os
import random
import struct
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                "..", "tools", "kel-image"))
from driver_batch import run_batch  # noqa: E402


def runs(bits):
    d = np.diff(np.concatenate(([0], bits.astype(np.int8), [0])))
    starts = np.flatnonzero(d == 1)
    ends = np.flatnonzero(d == -1) - 1
    return [int(v) for pair in zip(starts, ends) for v in pair]


def random_bits(rng, width):
    # Long stretches and noise, so that whole groups and mixed bytes both occur.
    bits = np.zeros(width, dtype=np.uint8)
    x = 0
    while x < width:
        n = rng.randrange(1, 40)
        kind = rng.randrange(3)
        for k in range(x, min(width, x + n)):
            bits[k] = 1 if kind == 0 else (rng.randrange(2) if kind == 1 else 0)
        x += n
    return bits


def andor(seed, count):
    rng = random.Random(seed)
    for _ in range(count):
        width = rng.randrange(1, 200)
        a, b = random_bits(rng, width), random_bits(rng, width)
        print("|".join([str(width)] + [" ".join(map(str, r)) for r in
                                       (runs(a), runs(b), runs(a & b), runs(a | b))]))


def roundtrip(tool, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(70)
    failures = 0
    cases, commands = [], []
    for width in range(1, 71):
        height = 5
        rows = [random_bits(rng, width) for _ in range(height)]
        packed = b""
        for bits in rows:
            padded = np.concatenate((bits, np.ones((-width) % 8, dtype=np.uint8)))  # padding set
            packed += np.packbits(padded).tobytes()
        src = os.path.join(out_dir, "w%d.pbm" % width)
        coded = os.path.join(out_dir, "w%d.rle" % width)
        back = os.path.join(out_dir, "w%d.back.pbm" % width)
        with open(src, "wb") as f:
            f.write(b"P4\n%d %d\n" % (width, height) + packed)
        cases.append((width, height, rows, coded, back))
        commands.append(["rle-encode", src, coded])
        commands.append(["rle-decode", coded, back, "--width", str(width), "--height",
                         str(height)])
    # Every command in one driver process: its sanitized start-up dominates these small cases.
    results = run_batch(tool, commands)
    if [status for status, _ in results] != [0] * len(commands):
        print("driver commands failed: %r" % results)
        return 1
    for width, height, rows, coded, back in cases:
        data = open(coded, "rb").read()
        values = list(struct.unpack("<%dI" % (len(data) // 4), data))
        expected = []
        for bits in rows:
            expected += runs(bits) + [0xFFFFFFFF, 0xFFFFFFFF]
        if values != expected:
            print("width %d: pairs differ from numpy's runs" % width)
            failures += 1
        got = open(back, "rb").read()
        want = b"P4\n%d %d\n" % (width, height) + b"".join(
            np.packbits(np.concatenate((bits, np.zeros((-width) % 8, dtype=np.uint8)))).tobytes()
            for bits in rows)
        if got != want:
            print("width %d: decoded rows differ" % width)
            failures += 1
    print("%d failure(s)" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "andor":
        andor(int(sys.argv[2]), int(sys.argv[3]))
    else:
        sys.exit(roundtrip(sys.argv[2], sys.argv[3]))
