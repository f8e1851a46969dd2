"""kel-image's two-axis linear, coverage and area-average scaling against numpy.
Usage: scale_twoaxis_numpy.py KEL_IMAGE OUT_DIR

An RGB page of 1240 x 1754 pixels: linear interpolation to 700 x 500 within 1 of a bilinear
reference (centre mapping, edges clamped); pixel coverage to 1000 x 1414 within 1 of the
overlap of input and output cells; area averaging by 2 and 2 equal to the height pass then
the width pass, each (a + b + 1) // 2."""

import os
import re
import subprocess
import sys

import numpy as np


def write_ppm(path, image):
    height, width, _ = image.shape
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(image.astype(np.uint8).tobytes())


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+\d+\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = np.frombuffer(data[header.end():], dtype=np.uint8)
    return pixels.reshape(height, width, 3).astype(np.int64)


def scale(tool, src, dst, *args):
    command = [tool, "scale", src, dst, *map(str, args)]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s: exit %d %s" % (command, result.returncode, result.stderr))
    return read_ppm(dst)


def linear_axis(a, to):
    """Axis 0 of a sampled at (i + 0.5) size / to - 0.5, between the two neighbouring rows
    (edges clamped)."""
    size = a.shape[0]
    y = (np.arange(to) + 0.5) * size / to - 0.5
    low = np.floor(y)
    t = (y - low)[:, None, None]
    lo = np.clip(low, 0, size - 1).astype(int)
    hi = np.clip(low + 1, 0, size - 1).astype(int)
    return a[lo] * (1 - t) + a[hi] * t


def coverage_axis(a, to):
    """Axis 0 of a as the mean over cells [i r, (i + 1) r), r = size / to: differences of the
    running integral of the rows, each row a unit step."""
    size = a.shape[0]
    integral = np.concatenate([np.zeros((1,) + a.shape[1:]), np.cumsum(a, axis=0)])
    edges = np.arange(to + 1) * size / to
    whole = np.minimum(np.floor(edges).astype(int), size - 1)
    part = (edges - whole)[:, None, None]
    at = integral[whole] + part * a[whole]
    return (at[1:] - at[:-1]) * to / size


def resized(image, axis_pass, to_width, to_height):
    tall = axis_pass(image.astype(np.float64), to_height)
    return axis_pass(tall.transpose(1, 0, 2), to_width).transpose(1, 0, 2)


def page():
    rng = np.random.default_rng(5103)
    y, x = np.mgrid[0:1754, 0:1240]
    smooth = np.stack([x * 255 / 1239, y * 255 / 1753, (x + y) % 256], axis=2)
    noise = rng.integers(-40, 41, size=smooth.shape)
    return np.clip(smooth + noise, 0, 255).astype(np.uint8)


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    image = page()
    src = os.path.join(out_dir, "page.ppm")
    write_ppm(src, image)
    failures = []

    got = scale(tool, src, os.path.join(out_dir, "li.ppm"), "--method", "li",
                "--width", 700, "--height", 500)
    want = np.floor(resized(image, linear_axis, 700, 500) + 0.5)
    worst = np.abs(got - want).max() if got.shape == want.shape else None
    if worst is None or worst > 1:
        failures.append("li 700 x 500: %s from the bilinear reference" % worst)

    got = scale(tool, src, os.path.join(out_dir, "pp.ppm"), "--method", "pp",
                "--width", 1000, "--height", 1414)
    want = np.floor(resized(image, coverage_axis, 1000, 1414) + 0.5)
    worst = np.abs(got - want).max() if got.shape == want.shape else None
    if worst is None or worst > 1:
        failures.append("pp 1000 x 1414: %s from the coverage reference" % worst)

    got = scale(tool, src, os.path.join(out_dir, "iar.ppm"), "--method", "iar",
                "--factor-x", 2, "--factor-y", 2)
    v = image.astype(np.int64)
    rows = (v[0::2] + v[1::2] + 1) // 2
    want = (rows[:, 0::2] + rows[:, 1::2] + 1) // 2
    if got.shape != want.shape or not np.array_equal(got, want):
        failures.append("iar 2 x 2: differs from the height then width means")

    for failure in failures:
        print("FAIL", failure)
    print("%d passed, %d failed" % (3 - len(failures), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
