"""mlt-cli flatten on the example page (a gray JPEG, an s_rgb colour through an MMR mask at
(4, 2); the stream's page is s_rgb): against numpy laying the colour over djpeg's picture
where the mask is set; half size gives the flattener's rounded sizes. Usage: CLI OUT_DIR"""
import os
import struct
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
from mlt_cli_test import write_fixtures  # noqa: E402


def read_pnm(path):
    data = open(path, "rb").read()
    magic, width, height, maxval = data.split(maxsplit=4)[:4]
    pixels = data.split(maxsplit=4)[4]
    channels = 3 if magic == b"P6" else 1
    return np.frombuffer(pixels, np.uint8).reshape(int(height), int(width), channels)


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    (w, h), (mw, mh) = write_fixtures(out)
    amf = os.path.join(out, "flat.amf")
    subprocess.run([cli, "example", "--jpeg", os.path.join(out, "bg.jpg"), "--mask",
                    os.path.join(out, "mask.pbm"), "--amf", amf, "--rewrite",
                    os.path.join(out, "flat-again.amf")], check=True)
    flat = os.path.join(out, "flat.ppm")
    subprocess.run([cli, "flatten", amf, flat], check=True)
    ours = read_pnm(flat).astype(int)
    picture = subprocess.run(["djpeg", "-pnm", os.path.join(out, "bg.jpg")], check=True,
                             capture_output=True).stdout
    open(os.path.join(out, "bg-djpeg.pgm"), "wb").write(picture)
    want = read_pnm(os.path.join(out, "bg-djpeg.pgm")).astype(int).repeat(3, axis=2)
    mask_rows = open(os.path.join(out, "mask.pbm"), "rb").read().split(maxsplit=3)[3]
    bits = np.unpackbits(np.frombuffer(mask_rows, np.uint8).reshape(mh, -1), axis=1)[:, :mw]
    painted = np.zeros((h, w), bool)
    painted[2:2 + mh, 4:4 + mw] = bits.astype(bool)
    assert ours.shape == (h, w, 3), ours.shape
    # The JPEG decoders may differ by 3 (as the decoder's own tests allow).
    assert np.abs(ours - want)[~painted].max() <= 3, "picture differs"
    assert (ours[painted] == [200, 30, 40]).all(), "colour differs"

    half = os.path.join(out, "half.ppm")
    subprocess.run([cli, "flatten", amf, half, "--factors", "0.5,0.5"], check=True)
    assert read_pnm(half).shape[:2] == (h // 2, w // 2)
    bad = subprocess.run([cli, "flatten", amf, half, "--factors", "0,1"], capture_output=True)
    assert bad.returncode == 1, "a zero factor was accepted"

    # The example page declaring sizes its bytes never back: refused at once (it used to grow
    # for minutes towards a 150 GB picture).
    stream = open(amf, "rb").read()
    for width, height in [(2**31 - 1, h), (2**31, h), (w, 2**32 - 1)]:
        huge = os.path.join(out, "huge.amf")
        open(huge, "wb").write(stream[:16] + struct.pack("<II", width, height) + stream[24:])
        refused = subprocess.run([cli, "flatten", huge, os.path.join(out, "huge.ppm")],
                                 capture_output=True, timeout=20)
        assert refused.returncode == 1, (width, height, refused.returncode, refused.stderr)
    print("mlt-cli flatten: 4 passed, 0 failed")


if __name__ == "__main__":
    main()
