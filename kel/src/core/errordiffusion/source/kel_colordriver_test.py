#!/usr/bin/python3
"""kel-image errordiffusion and colormatrix against netpbm and numpy.

usage: kel_colordriver_test.py KEL_IMAGE OUTDIR
"""
import os
import subprocess
import sys

import numpy as np

RGB2YCBCR = [0.298992944, 0.587015974, 0.113991082,
             -0.16873191, -0.331273123, 0.500005033,
             0.500005033, -0.418698983, -0.08130605]


def read_pnm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    wanted = 3 if data[:2] == b"P4" else 4
    while len(fields) < wanted:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    body = np.frombuffer(data, dtype=np.uint8, offset=pos)
    if fields[0] == b"P4":
        bits = np.unpackbits(body.reshape(height, -1), axis=1)[:, :width]
        return bits
    maxval = int(fields[3])
    dtype = ">u2" if maxval > 255 else np.uint8
    channels = 3 if fields[0] == b"P6" else 1
    return np.frombuffer(data, dtype=dtype, offset=pos).reshape(height, width, channels)


def write_ppm(path, pixels, maxval=255):
    height, width, _ = pixels.shape
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n%d\n" % (width, height, maxval))
        f.write(pixels.astype(">u2" if maxval > 255 else np.uint8).tobytes())


def ycbcr_reference(pixels, half, top):
    """The engine's double arithmetic: ((m0 s0 + m1 s1) + m2 s2) + offset, clip, trunc(v + 0.5)."""
    m = np.array(RGB2YCBCR).reshape(3, 3)
    s = pixels.astype(np.float64)
    v = ((m[:, 0] * s[..., 0:1] + m[:, 1] * s[..., 1:2]) + m[:, 2] * s[..., 2:3]) + [0, half, half]
    return np.where(v < 0, 0, np.where(v <= top, np.trunc(v + 0.5), top))


def run(*args):
    subprocess.run(list(args), check=True)


def check_errordiffusion(kel_image, out):
    ramp = os.path.join(out, "ramp.pgm")
    with open(ramp, "wb") as f:
        subprocess.run(["pgmramp", "-lr", "1024", "256"], stdout=f, check=True)
    pbm = os.path.join(out, "ramp.pbm")
    run(kel_image, "errordiffusion", ramp, pbm, "--kernel", "1")
    described = subprocess.run(["pamfile", pbm], capture_output=True, text=True,
                               check=True).stdout
    assert "PBM raw, 1024 by 256" in described, described
    gray = read_pnm(ramp)[:, :, 0].astype(np.float64)
    white = 1 - read_pnm(pbm)  # PBM's 1 is black
    for y in range(0, 256, 32):
        for x in range(0, 1024, 32):
            share = white[y:y + 32, x:x + 32].mean()
            mean = gray[y:y + 32, x:x + 32].mean() / 255
            assert abs(share - mean) <= 0.05, (x, y, share, mean)


def check_colormatrix(kel_image, out):
    rng = np.random.default_rng(26)
    pixels = rng.integers(0, 256, size=(37, 53, 3), dtype=np.uint8)
    pixels[0, :8] = [[0, 0, 0], [255, 255, 255], [255, 0, 0], [0, 255, 0], [0, 0, 255],
                     [255, 255, 0], [0, 255, 255], [255, 0, 255]]
    src = os.path.join(out, "rgb.ppm")
    write_ppm(src, pixels)
    expected = ycbcr_reference(pixels, 128, 255)
    matrix = "3,3:" + ",".join(repr(c) for c in RGB2YCBCR)
    for fixed in ([], ["--fixed"]):
        dst = os.path.join(out, "ycbcr%s.ppm" % ("-fixed" if fixed else ""))
        run(kel_image, "colormatrix", src, dst, "--matrix", matrix, "--post", "0,128,128",
            "--color", "ycbcr", *fixed)
        got = read_pnm(dst).astype(np.int64)
        diff = np.abs(got - expected)
        assert diff.max() <= (1 if fixed else 0), (fixed, diff.max())

    # 16 bits in double arithmetic: byte for byte what numpy's float64 gives.
    deep = rng.integers(0, 65536, size=(41, 29, 3), dtype=np.uint16)
    deep[0, :2] = [[0, 0, 0], [65535, 65535, 65535]]
    src16 = os.path.join(out, "rgb16.ppm")
    write_ppm(src16, deep, 65535)
    dst16 = os.path.join(out, "ycbcr16.ppm")
    run(kel_image, "colormatrix", src16, dst16, "--matrix", matrix, "--post", "0,32768,32768",
        "--color", "ycbcr")
    got = read_pnm(dst16).astype(np.int64)
    assert np.array_equal(got, ycbcr_reference(deep, 32768, 65535)), "16-bit double"


def main():
    kel_image, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    check_errordiffusion(kel_image, out)
    check_colormatrix(kel_image, out)
    print("ok")


if __name__ == "__main__":
    main()
