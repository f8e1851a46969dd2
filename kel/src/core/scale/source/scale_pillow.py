"""kel-image's scale-width and subsample against Pillow and numpy.
Usage: scale_pillow.py KEL_IMAGE OUT_DIR

Nearest neighbour must equal Pillow's resize(..., NEAREST) byte for byte (8-bit gray, RGB and
mode "1", the height unchanged); odd source widths keep every output centre off a pixel
boundary. Sub-sampling must equal numpy's a[yo::ys, xo::xs]; the cubic pass keeps the
documented rows."""

import os
import random
import subprocess
import sys

import numpy as np
from PIL import Image


def run(tool, *args):
    result = subprocess.run([tool, *map(str, args)], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s: exit %d %s" % (args, result.returncode, result.stderr))


def random_image(mode, width, height, rng):
    if mode == "1":
        data = bytes(rng.choice((0, 255)) for _ in range(width * height))
        return Image.frombytes("L", (width, height), data).convert("1", dither=Image.NONE)
    bands = 3 if mode == "RGB" else 1
    return Image.frombytes(mode, (width, height), rng.randbytes(width * height * bands))


def pbm_raster(path, width, height):
    """The packed rows of a binary PBM file."""
    with open(path, "rb") as f:
        data = f.read()
    return data[len(data) - (width + 7) // 8 * height:]


def nearest_cases():
    for mode in ("L", "RGB", "1"):
        for width, to in ((999, 640), (999, 1000), (999, 1998), (641, 3), (7, 19), (10, 4),
                          (2, 3), (1, 5), (33, 32)):
            yield mode, width, to


def check_nearest(tool, out_dir, rng):
    failures = []
    for mode, width, to in nearest_cases():
        name = "nn_%s_%d_%d" % (mode, width, to)
        height = 4
        image = random_image(mode, width, height, rng)
        src = os.path.join(out_dir, name + (".pbm" if mode == "1" else ".pnm"))
        dst = os.path.join(out_dir, name + ".out" + (".pbm" if mode == "1" else ".pnm"))
        image.save(src)
        run(tool, "scale-width", src, dst, "--method", "nn", "--size", to)
        want = image.resize((to, height), Image.NEAREST)
        got = Image.open(dst)
        if got.mode != want.mode or got.size != want.size or got.tobytes() != want.tobytes():
            failures.append(name + ": differs from Pillow")
        if mode == "1" and to % 8 != 0:
            rest = 8 - to % 8
            row = (to + 7) // 8
            raster = pbm_raster(dst, to, height)
            if any(raster[y * row + row - 1] & ((1 << rest) - 1) for y in range(height)):
                failures.append(name + ": fill bits are not 0")
    return failures


def check_subsample(tool, out_dir, rng):
    failures = []
    for width, height, xs, ys, xo, yo in ((8, 9, 3, 3, 1, 1), (7, 9, 3, 3, 1, 1),
                                          (100, 31, 4, 2, 3, 1), (5, 5, 1, 1, 2, 0)):
        name = "ss_%d_%d_%d_%d" % (width, height, xs, ys)
        pixels = np.frombuffer(rng.randbytes(width * height * 3), np.uint8)
        pixels = pixels.reshape(height, width, 3)
        src = os.path.join(out_dir, name + ".ppm")
        dst = os.path.join(out_dir, name + ".out.ppm")
        Image.fromarray(pixels, "RGB").save(src)
        run(tool, "subsample", src, dst, "--xstep", xs, "--ystep", ys, "--xoff", xo,
            "--yoff", yo)
        if not np.array_equal(np.asarray(Image.open(dst)), pixels[yo::ys, xo::xs]):
            failures.append(name + ": differs from numpy slicing")
    return failures


def check_cubic(tool, out_dir):
    failures = []
    src = os.path.join(out_dir, "cc_in.pgm")
    Image.frombytes("L", (2, 1), bytes([0, 255])).save(src)
    for arith, want in (("fixed", [0, 64, 191, 255]), ("double", [0, 64, 191, 255])):
        dst = os.path.join(out_dir, "cc_%s.pgm" % arith)
        run(tool, "scale-width", src, dst, "--method", "cc", "--size", 4, "--arith", arith)
        if list(Image.open(dst).tobytes()) != want:
            failures.append("cubic 0, 255 to 4 in %s" % arith)
    # a = -0.5 softens the overshoot: 255 x (k(0.75) + k(1.75)) = 51.8.
    dst = os.path.join(out_dir, "cc_a.pgm")
    run(tool, "scale-width", src, dst, "--method", "cc", "--size", 4, "--a", "-0.5")
    if list(Image.open(dst).tobytes()) != [0, 52, 203, 255]:
        failures.append("cubic with --a -0.5: %r" % list(Image.open(dst).tobytes()))
    return failures


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(23)
    failures = check_nearest(tool, out_dir, rng)
    failures += check_subsample(tool, out_dir, rng)
    failures += check_cubic(tool, out_dir)
    for failure in failures:
        print("FAIL", failure)
    print("%d failure(s)" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
