"""kel-image's pixel-coverage row scaling against numpy.
Usage: scale_coverage_numpy.py KEL_IMAGE OUT_DIR

A random 1000 x 30 gray image reduced to 400 pixels a row (a ratio that is not whole, in
double) must lie within 1 of the overlap of input and output cells; reduced to 250 pixels (a
whole ratio, so area averaging) it must equal the 4-pixel block means with halves going up."""

import os
import subprocess
import sys

import numpy as np
from PIL import Image


def scale(tool, src, dst, *args):
    command = [tool, "scale-width", src, dst, *map(str, args)]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s: exit %d %s" % (command, result.returncode, result.stderr))
    return np.asarray(Image.open(dst), dtype=np.int64)


def coverage_matrix(width, to):
    """Row i: the share of each input cell [j, j + 1) in output cell [i r, (i + 1) r), over r."""
    r = width / to
    starts = np.arange(to)[:, None] * r
    cells = np.arange(width)[None, :]
    overlap = np.minimum(starts + r, cells + 1) - np.maximum(starts, cells)
    return np.clip(overlap, 0, None) / r


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = np.random.default_rng(5209)
    image = rng.integers(0, 256, size=(30, 1000), dtype=np.uint8)
    src = os.path.join(out_dir, "coverage_in.pgm")
    Image.fromarray(image, "L").save(src)
    failures = []

    got = scale(tool, src, os.path.join(out_dir, "pp400.pgm"), "--method", "pp", 400, "--double")
    want = np.floor(image.astype(np.float64) @ coverage_matrix(1000, 400).T + 0.5)
    worst = np.abs(got - want).max() if got.shape == want.shape else None
    if worst is None or worst > 1:
        failures.append("pp 400: %s from the overlap reference" % worst)

    got = scale(tool, src, os.path.join(out_dir, "pp250.pgm"), "--method", "pp", 250)
    blocks = image.astype(np.int64).reshape(30, 250, 4).sum(axis=2)
    if got.shape != blocks.shape or not np.array_equal(got, (blocks + 2) // 4):
        failures.append("pp 250: differs from the block means")

    for failure in failures:
        print("FAIL", failure)
    print("%d passed, %d failed" % (2 - len(failures), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
