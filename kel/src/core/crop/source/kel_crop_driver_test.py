"""kel-image crop against netpbm's pamcut: python3 kel_crop_driver_test.py KEL_IMAGE OUT_DIR.

pamcut refuses a cut past an edge, so clipped cuts are compared with pamcut given the
clipped size."""

import os
import subprocess
import sys

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                "..", "tools", "kel-image"))
from driver_batch import run_batch  # noqa: E402

WIDTH, HEIGHT = 45, 19


def write_inputs(out_dir, rng):
    files = {}
    gray = rng.integers(0, 256, size=(HEIGHT, WIDTH), dtype=numpy.uint8)
    files["pgm8"] = (b"P5\n%d %d\n255\n" % (WIDTH, HEIGHT), gray.tobytes())
    deep_gray = rng.integers(0, 65536, size=(HEIGHT, WIDTH), dtype=numpy.uint16)
    files["pgm16"] = (b"P5\n%d %d\n65535\n" % (WIDTH, HEIGHT), deep_gray.astype(">u2").tobytes())
    deep = rng.integers(0, 65536, size=(HEIGHT, WIDTH, 3), dtype=numpy.uint16)
    files["ppm16"] = (b"P6\n%d %d\n65535\n" % (WIDTH, HEIGHT), deep.astype(">u2").tobytes())
    colour = rng.integers(0, 256, size=(HEIGHT, WIDTH, 3), dtype=numpy.uint8)
    files["ppm8"] = (b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT), colour.tobytes())
    bits = rng.integers(0, 2, size=(HEIGHT, WIDTH), dtype=numpy.uint8)
    padded = numpy.concatenate((bits, numpy.ones((HEIGHT, (-WIDTH) % 8), numpy.uint8)), axis=1)
    files["pbm"] = (b"P4\n%d %d\n" % (WIDTH, HEIGHT), numpy.packbits(padded, axis=1).tobytes())
    paths = {}
    for name, (header, data) in files.items():
        paths[name] = os.path.join(out_dir, name + ".pnm")
        with open(paths[name], "wb") as f:
            f.write(header + data)
    return paths


def main():
    kel_image, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    paths = write_inputs(out_dir, numpy.random.default_rng(30))
    cuts = [
        (0, 0, WIDTH, HEIGHT),    # everything: passed through
        (16, 0, 13, HEIGHT),      # on a byte boundary
        (3, 2, 8, 5),             # inside a byte
        (5, 7, 40, 12),           # reaches the right edge exactly
        (40, 3, 10, 4),           # clipped at the right edge
        (1, 15, 9, 10),           # clipped at the bottom
        (44, 18, 100, 100),       # the last pixel
        (0, 4, WIDTH, 6),         # rows only
    ]
    failures = 0
    cases = [(name, path, cut, os.path.join(out_dir, "%s-%d-%d-%d-%d.pnm" % ((name,) + cut)))
             for name, path in paths.items() for cut in cuts]
    # Every cut in one kel-image process: its sanitized start-up outweighs these small pages.
    results = run_batch(kel_image, [["crop", path, out] + [str(v) for v in cut]
                                    for _, path, cut, out in cases])
    for (name, path, (x, y, w, h), out), (status, message) in zip(cases, results):
        if status != 0:
            print("%s %s: exit %s %s" % (name, (x, y, w, h), status, message))
            failures += 1
            continue
        w, h = min(w, WIDTH - x), min(h, HEIGHT - y)
        expected = subprocess.run(["pamcut", "-left", str(x), "-top", str(y), "-width",
                                   str(w), "-height", str(h), path],
                                  capture_output=True, check=True).stdout
        with open(out, "rb") as f:
            if f.read() != expected:
                print("%s %s: differs from pamcut" % (name, (x, y, w, h)))
                failures += 1
    result = subprocess.run([kel_image, "crop", paths["pgm8"], os.path.join(out_dir, "x.pgm"),
                             str(WIDTH), "0", "1", "1"], capture_output=True, text=True)
    if result.returncode != 1 or '0x80800000 "KEL_CropWidthEngine::initiate()"' not in \
            result.stderr:
        print("x = W: unexpected exit %d %s" % (result.returncode, result.stderr))
        failures += 1
    print("%d failure(s)" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
