"""kel-image lossless JPEG against dcmtk: a 16-bit PGM compressed by dcmcjpeg +e1 decodes with
qvjpeg-decode to the PGM; qvjpeg-encode --lossless --predictor 7 --optimize of the PGM, and
of an 8-bit PPM with a point transform, decode with dcmdjpeg to the samples (low bit cleared
for Pt 1).
Usage: qvjpeg_lossless_test.py KEL_IMAGE OUT_DIR"""

import os
import subprocess
import sys
from pathlib import Path

import numpy

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "kel/src/core/qvjpeg/testing"))
import qvjpeg_dicom_oracle as oracle  # noqa: E402


def write_pnm(path, samples):
    h, w = samples.shape[:2]
    channels = 1 if samples.ndim == 2 else samples.shape[2]
    maxval = 255 if samples.dtype == numpy.uint8 else 65535
    head = b"P5" if channels == 1 else b"P6"
    body = samples.astype(">u2").tobytes() if maxval == 65535 else samples.tobytes()
    path.write_bytes(head + b"\n%d %d\n%d\n" % (w, h, maxval) + body)


def read_pnm(path):
    data = path.read_bytes()
    fields, i = [], 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    i += 1
    w, h, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    channels = 1 if fields[0] == b"P5" else 3
    dtype = ">u2" if maxval > 255 else "u1"
    return numpy.frombuffer(data[i:], dtype=dtype).reshape(h, w * channels).astype(int)


def run(args):
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, args))}: {done.stdout}{done.stderr}")


def main():
    tool, out = sys.argv[1], Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    rng = numpy.random.default_rng(5)
    gray16 = (rng.integers(0, 4096, (23, 41)) * 16 + numpy.arange(41) * 9).astype(numpy.uint16)
    rgb8 = rng.integers(0, 256, (17, 19, 3)).astype(numpy.uint8)
    write_pnm(out / "in16.pgm", gray16)
    write_pnm(out / "in8.ppm", rgb8)
    failures = []

    (out / "theirs.raw").write_bytes(gray16.astype("<u2").tobytes())
    oracle.compress(out, "theirs", 41, 23, 1, 16, ["+e1"])
    run([tool, "qvjpeg-decode", out / "theirs.jpg", out / "theirs.pgm"])
    if not numpy.array_equal(read_pnm(out / "theirs.pgm"), gray16.astype(int)):
        failures.append("dcmcjpeg +e1 stream decoded by qvjpeg-decode")

    cases = [("ours16", "in16.pgm", gray16, 16, 1, ["--predictor", "7", "--optimize"], 0),
             ("ours8", "in8.ppm", rgb8, 8, 3, ["--predictor", "4", "--pt", "1", "--restart", "38"], 1)]
    for name, source, samples, bits, spp, options, pt in cases:
        run([tool, "qvjpeg-encode", out / source, out / f"{name}.jpg", "--lossless", *options])
        h, w = samples.shape[:2]
        oracle.decompress(out, name, w, h, spp, bits, "1.2.840.10008.1.2.4.57")
        dtype = "<u2" if bits == 16 else "u1"
        got = numpy.frombuffer((out / f"{name}.dcmtk.raw").read_bytes(), dtype=dtype)
        expected = (samples.astype(int) >> pt << pt).reshape(-1)
        if not numpy.array_equal(got[:expected.size].astype(int), expected):
            failures.append(f"{name}: dcmdjpeg's decode differs")
        run([tool, "qvjpeg-decode", out / f"{name}.jpg", out / f"{name}.back.pnm"])
        if not numpy.array_equal(read_pnm(out / f"{name}.back.pnm").reshape(-1), expected):
            failures.append(f"{name}: qvjpeg-decode differs")

    for f in failures:
        print("FAIL", f)
    print("%d passed, %d failed" % (1 + 2 * len(cases) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
