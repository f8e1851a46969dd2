"""kel-image scale (both axes) against Pillow.
Usage: scale_twoaxis_pillow.py KEL_IMAGE OUT_DIR

Nearest neighbour must equal Pillow's resize(..., NEAREST) byte for byte for 8-bit RGB,
16-bit gray and mode "1" over sizes whose output centres fall clear of pixel edges; the
same PBM sent through run-length lines (--rle) must decode to the raw result. Whole-factor
replication must equal numpy's repeat along both axes."""

import os
import random
import re
import subprocess
import sys

import numpy as np
from PIL import Image

SIZES = ((97, 89, 60, 40), (10, 10, 4, 4), (100, 100, 48, 32), (7, 5, 21, 15), (13, 6, 5, 18),
         (6, 13, 18, 5), (40, 30, 96, 88), (1, 1, 5, 3), (31, 17, 31, 4))


def run(tool, *args):
    result = subprocess.run([tool, *map(str, args)], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s: exit %d %s" % (args, result.returncode, result.stderr))


def random_image(mode, width, height, rng):
    if mode == "1":
        data = bytes(rng.choice((0, 255)) for _ in range(width * height))
        return Image.frombytes("L", (width, height), data).convert("1", dither=Image.NONE)
    if mode == "I;16":
        return Image.frombytes("I;16", (width, height), rng.randbytes(width * height * 2))
    return Image.frombytes(mode, (width, height), rng.randbytes(width * height * 3))


def save(image, path):
    """Pillow writes no 16-bit PGM: those are written here, big-endian."""
    if image.mode != "I;16":
        image.save(path)
        return
    with open(path, "wb") as f:
        f.write(b"P5 %d %d 65535\n" % image.size)
        f.write(np.asarray(image, dtype=np.uint16).astype(">u2").tobytes())


def load(path, mode):
    if mode != "I;16":
        return np.asarray(Image.open(path))
    with open(path, "rb") as f:
        data = f.read()
    header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+\d+\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    return np.frombuffer(data[header.end():], dtype=">u2").reshape(height, width)


def same(got_path, want):
    got = load(got_path, want.mode)
    return np.array_equal(got, np.asarray(want, dtype=got.dtype))


def check_nearest(tool, out_dir, rng):
    failures = []
    for mode in ("RGB", "I;16", "1"):
        for width, height, to_w, to_h in SIZES:
            name = "nn2_%s_%dx%d_%dx%d" % (mode.replace(";", ""), width, height, to_w, to_h)
            suffix = ".pbm" if mode == "1" else ".pnm"
            src = os.path.join(out_dir, name + suffix)
            dst = os.path.join(out_dir, name + ".out" + suffix)
            image = random_image(mode, width, height, rng)
            save(image, src)
            run(tool, "scale", src, dst, "--method", "nn", "--width", to_w, "--height", to_h)
            want = image.resize((to_w, to_h), Image.NEAREST)
            if not same(dst, want):
                failures.append(name + ": differs from Pillow")
            if mode == "1":
                rle = os.path.join(out_dir, name + ".rle" + suffix)
                run(tool, "scale", src, rle, "--method", "nn", "--width", to_w, "--height", to_h,
                    "--rle")
                with open(rle, "rb") as a, open(dst, "rb") as b:
                    if a.read() != b.read():
                        failures.append(name + ": run-length result differs from the raw one")
    return failures


def check_replication(tool, out_dir, rng):
    src = os.path.join(out_dir, "ire_src.pnm")
    dst = os.path.join(out_dir, "ire_out.pnm")
    image = random_image("RGB", 11, 7, rng)
    image.save(src)
    run(tool, "scale", src, dst, "--method", "ire", "--factor-x", 3, "--factor-y", 2)
    want = np.repeat(np.repeat(np.asarray(image), 2, axis=0), 3, axis=1)
    got = np.asarray(Image.open(dst))
    return [] if np.array_equal(got, want) else ["replication differs from numpy"]


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(24)
    failures = check_nearest(tool, out_dir, rng) + check_replication(tool, out_dir, rng)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
