"""kel-image frame and frame-band against numpy: python3 kel_frame_driver_test.py KEL_IMAGE
OUT_DIR."""

import os
import subprocess
import sys

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "crop", "source"))
import kel_frame_numpy  # noqa: E402


def pnm(path, magic, width, height, maxval, data):
    with open(path, "wb") as f:
        f.write(b"P%d\n%d %d\n" % (magic, width, height))
        if maxval:
            f.write(b"%d\n" % maxval)
        f.write(data)


def body(path):
    """A PNM file's samples (headers without comments)."""
    data = open(path, "rb").read()
    fields = 3 if data.startswith(b"P4") else 4
    return data.split(maxsplit=fields)[fields]


def main():
    kel_image, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = numpy.random.default_rng(106)
    width, height = 61, 33
    rgb = rng.integers(0, 255, size=(height, width, 3), dtype=numpy.uint8).tobytes()
    bits = rng.integers(0, 2, size=(height, width), dtype=numpy.uint8)
    # PBM rows come back with their padding bits cleared; numpy's reference paints them.
    packed = kel_frame_numpy.pack(bits)
    inputs = {"ppm": (6, 255, rgb, 3, 8), "pbm": (4, 0, packed, 1, 1)}
    failures = 0
    for name, (magic, maxval, data, channels, depth) in inputs.items():
        src = os.path.join(out_dir, "in." + name)
        pnm(src, magic, width, height, maxval, data)
        runs = [
            ("frame", ["3", "4", "5", "6", "255"],
             kel_frame_numpy.frame(data, width, height, channels, depth, 3, 4, 5, 6, 255)),
            ("frame-band", ["4", "2", "7", "255"],
             kel_frame_numpy.frameband(data, width, height, channels, depth, 4, 2, 7, 255)),
        ]
        for command, args, expected in runs:
            out = os.path.join(out_dir, "%s-out.%s" % (command, name))
            result = subprocess.run([kel_image, command, src, out] + args, capture_output=True,
                                    text=True)
            if result.returncode != 0:
                print("%s %s: exit %d %s" % (command, name, result.returncode, result.stderr))
                failures += 1
                continue
            got = body(out)
            if depth == 1:
                got = kel_frame_numpy.pack(kel_frame_numpy.unpack(got, width, height, 1))
                expected = kel_frame_numpy.pack(kel_frame_numpy.unpack(expected, width, height,
                                                                       1))
            if got != expected:
                print("%s %s: differs from numpy" % (command, name))
                failures += 1
    result = subprocess.run([kel_image, "frame", src, os.path.join(out_dir, "x.pbm"), "20", "13",
                             "0", "0", "1"], capture_output=True, text=True)
    if result.returncode != 1 or '0x80800000 "KEL_PaintFrameEngine::initiate()"' not in \
            result.stderr:
        print("top + bottom = H: unexpected exit %d %s" % (result.returncode, result.stderr))
        failures += 1
    print("%d failure(s)" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
