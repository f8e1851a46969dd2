"""kel-image colorspace against numpy: python3 kel_colorspace_driver_test.py KEL_IMAGE OUT_DIR.

A photo-like PPM to ycbcr must be within 1 of Y, Cb + 128, Cr + 128 computed in numpy
(rounded half up, clipped), and back to s_rgb within 2 of the original."""

import os
import subprocess
import sys

import numpy as np

RGB2YCBCR = np.array([[0.298992944, 0.587015974, 0.113991082],
                      [-0.16873191, -0.331273123, 0.500005033],
                      [0.500005033, -0.418698983, -0.08130605]])


def write_ppm(path, rgb):
    h, w, _ = rgb.shape
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(rgb.astype(np.uint8).tobytes())


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    w, h = int(fields[1]), int(fields[2])
    return np.frombuffer(data[at + 1:], dtype=np.uint8).reshape(h, w, 3).astype(np.int32)


def photo(w, h):
    y, x = np.mgrid[0:h, 0:w]
    rng = np.random.default_rng(28)
    smooth = np.stack([x * 255 // (w - 1), y * 255 // (h - 1), (x + 2 * y) % 256], -1)
    return np.clip(smooth + rng.integers(-20, 21, smooth.shape), 0, 255).astype(np.uint8)


def run(kel_image, *args):
    result = subprocess.run([kel_image, "colorspace", *args], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("kel-image colorspace %s: exit %d\n%s"
                 % (" ".join(args), result.returncode, result.stderr))


def main():
    kel_image, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    rgb = photo(97, 61)
    src, ycc, back = (os.path.join(out, n) for n in ("photo.ppm", "ycc.ppm", "back.ppm"))
    write_ppm(src, rgb)
    run(kel_image, src, ycc, "--to", "ycbcr")
    run(kel_image, ycc, back, "--from", "ycbcr", "--to", "s_rgb")

    expected = rgb.astype(np.float64) @ RGB2YCBCR.T + np.array([0, 128, 128])
    expected = np.clip(np.floor(expected + 0.5), 0, 255)
    got = read_ppm(ycc)
    worst = np.abs(got - expected).max()
    if worst > 1:
        sys.exit("colorspace --to ycbcr: %d off numpy" % worst)
    round_trip = np.abs(read_ppm(back) - rgb.astype(np.int32)).max()
    if round_trip > 2:
        sys.exit("colorspace --from ycbcr --to s_rgb: %d off the original" % round_trip)

    # Four channels go to a raw file, or to a CMYK PAM with the same samples.
    run(kel_image, src, os.path.join(out, "k.raw"), "--to", "cmyk")
    with open(os.path.join(out, "k.raw"), "rb") as f:
        raw = f.read()
    if len(raw) != rgb.shape[0] * rgb.shape[1] * 4:
        sys.exit("colorspace --to cmyk: wrong raw size")
    run(kel_image, src, os.path.join(out, "k.pam"), "--to", "cmyk")
    with open(os.path.join(out, "k.pam"), "rb") as f:
        pam = f.read()
    if b"TUPLTYPE CMYK\n" not in pam or not pam.endswith(b"ENDHDR\n" + raw):
        sys.exit("colorspace --to cmyk: the PAM is not the CMYK samples")
    print("kel-image colorspace: ycbcr within %d, round trip within %d" % (worst, round_trip))


if __name__ == "__main__":
    main()
