"""kel-image convolve against the numpy reference: python3 kel_convolve_driver_test.py KEL_IMAGE
OUT_DIR."""

import os
import subprocess
import sys

import numpy

sys.path.insert(0, os.path.dirname(__file__))
import kel_convolution_numpy  # noqa: E402

SHARPEN = "3,3,1,1:-1,-1,-1,-1,9,-1,-1,-1,-1"


def pnm(path, magic, width, height, maxval, data):
    with open(path, "wb") as f:
        f.write(b"P%d\n%d %d\n%d\n" % (magic, width, height, maxval))
        f.write(data)


def body(path):
    data = open(path, "rb").read()
    return data.split(maxsplit=4)[4]


def main():
    kel_image, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = numpy.random.default_rng(107)
    width, height = 64, 48
    gray8 = rng.integers(0, 256, size=(height, width), dtype=numpy.uint8)
    gray16 = rng.integers(0, 65536, size=(height, width), dtype=numpy.uint16)
    rgb8 = rng.integers(0, 256, size=(height, width, 3), dtype=numpy.uint8)
    # name: (magic, maxval, samples, channels, bits)
    inputs = {
        "pgm8": (5, 255, gray8, 1, 8),
        "pgm16": (5, 65535, gray16, 1, 16),
        "ppm8": (6, 255, rgb8, 3, 8),
    }
    runs = [
        ([], {}),
        (["--fixed"], {"fixed": True}),
        (["--absolute"], {"absolute": True}),
        (["--symmetric"], {"symmetric": True}),
        (["--symmetric", "--fixed"], {"symmetric": True, "fixed": True}),
    ]
    kernel = kel_convolution_numpy.parse_kernel(SHARPEN)
    failures = 0
    for name, (magic, maxval, samples, channels, bits) in inputs.items():
        src = os.path.join(out_dir, "in." + name)
        pnm(src, magic, width, height, maxval, samples.astype(samples.dtype.newbyteorder(">"))
            .tobytes())
        for flags, options in runs:
            out = os.path.join(out_dir, "out-%s%s.pnm" % (name, "".join(flags)))
            result = subprocess.run(
                [kel_image, "convolve", src, out, "--kernel", SHARPEN] + flags,
                capture_output=True, text=True)
            if result.returncode != 0:
                print("%s %s: exit %d %s" % (name, flags, result.returncode, result.stderr))
                failures += 1
                continue
            expected = numpy.frombuffer(
                kel_convolution_numpy.convolve(samples.tobytes(), width, height, channels, bits,
                                               False, kernel, **options),
                dtype=samples.dtype)
            got = numpy.frombuffer(body(out), dtype=samples.dtype.newbyteorder(">"))
            if not numpy.array_equal(got, expected):
                print("%s %s: %d samples differ" % (name, flags, int((got != expected).sum())))
                failures += 1
    # A kernel with a missing coefficient is refused before anything runs.
    bad = subprocess.run([kel_image, "convolve", os.path.join(out_dir, "in.pgm8"),
                          os.path.join(out_dir, "bad.pgm"), "--kernel", "3,3,1,1:1,2"],
                         capture_output=True)
    if bad.returncode == 0:
        print("short kernel accepted")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
