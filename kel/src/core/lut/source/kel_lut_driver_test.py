"""kel-image lut against netpbm and numpy: python3 kel_lut_driver_test.py KEL_IMAGE OUT_DIR."""

import os
import subprocess
import sys

import numpy


def write_pnm(path, kind, width, height, samples):
    with open(path, "wb") as f:
        f.write(b"P%d\n%d %d\n255\n" % (kind, width, height))
        f.write(samples.astype(numpy.uint8).tobytes())


def read_pnm_samples(path):
    """The samples of a P5 or P6 file with maxval 255 (header without comments)."""
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    assert fields[3] == b"255", fields[:4]
    return numpy.frombuffer(fields[4], dtype=numpy.uint8)


def run(kel_image, *args, expect=0):
    result = subprocess.run([kel_image, "lut", *args], capture_output=True, text=True)
    if result.returncode != expect:
        sys.exit("kel-image lut %s: exit %d\n%s" % (" ".join(args), result.returncode,
                                                    result.stderr))
    return result.stderr


def main():
    kel_image, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = numpy.random.default_rng(22)
    width, height = 61, 17
    image = rng.integers(0, 256, size=(height, width, 3), dtype=numpy.uint8)
    ppm = os.path.join(out_dir, "in.ppm")
    write_pnm(ppm, 6, width, height, image)

    # The table 255, 254, ..., 0 is netpbm's inversion.
    table = os.path.join(out_dir, "invert.lut")
    numpy.arange(255, -1, -1, dtype=numpy.uint8).tofile(table)
    out = os.path.join(out_dir, "inverted.ppm")
    run(kel_image, ppm, out, "--table", table, "--bits", "8", "--type", "u_integer",
        "--channels", "1")
    inverted = subprocess.run(["pnminvert", ppm], capture_output=True, check=True).stdout
    with open(out, "rb") as f:
        if f.read() != inverted:
            sys.exit("shared table 255..0 differs from pnminvert")

    # One random table per channel.
    tables = rng.integers(0, 256, size=(3, 256), dtype=numpy.uint8)
    table = os.path.join(out_dir, "three.lut")
    tables.tofile(table)
    out = os.path.join(out_dir, "three.ppm")
    run(kel_image, ppm, out, "--table", table, "--bits", "8", "--type", "u_integer",
        "--channels", "3", "--color", "s_rgb")
    expected = numpy.stack([tables[c][image[..., c]] for c in range(3)], axis=-1)
    if not numpy.array_equal(read_pnm_samples(out).reshape(height, width, 3), expected):
        sys.exit("per-channel tables differ from numpy")

    # Floating entries cannot go to PNM: .raw, in host order.
    reals = rng.standard_normal(size=(3, 256)).astype(numpy.float32)
    table = os.path.join(out_dir, "float.lut")
    reals.tofile(table)
    run(kel_image, ppm, os.path.join(out_dir, "float.ppm"), "--table", table, "--bits", "32",
        "--type", "floating", "--channels", "3", expect=1)
    out = os.path.join(out_dir, "float.raw")
    run(kel_image, ppm, out, "--table", table, "--bits", "32", "--type", "floating",
        "--channels", "3")
    expected = numpy.stack([reals[c][image[..., c]] for c in range(3)], axis=-1)
    if numpy.fromfile(out, dtype=numpy.float32).tobytes() != expected.tobytes():
        sys.exit("floating tables differ from numpy")

    # A refusal is reported with the library's status.
    table = os.path.join(out_dir, "two.lut")
    tables[:2].tofile(table)
    message = run(kel_image, ppm, os.path.join(out_dir, "two.ppm"), "--table", table, "--bits",
                  "8", "--type", "u_integer", "--channels", "2", expect=1)
    if '0x80800000 "KEL_Lut8xNbitsEngine::initiate()"' not in message:
        sys.exit("two tables on three channels: unexpected report " + message)
    print("kel-image lut: all checks passed")


if __name__ == "__main__":
    main()
