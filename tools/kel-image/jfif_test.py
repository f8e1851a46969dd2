"""kel-image jfif-write and jfif-read beside djpeg: a YCbCr PPM written at 300 dpi starts with
the APP0 "JFIF" segment and djpeg reads it without a word; read back at every ratio its first
channel is within 3 of djpeg -grayscale -dct fast -nosmooth at the same scale. A PGM writes a
one-component file; a ratio without a reduction is refused. With --rgb the PPM is taken as s_rgb:
the file equals colorspace --to ycbcr followed by jfif-write, byte for byte.
Usage: jfif_test.py KEL_IMAGE OUT_DIR"""

import os
import subprocess
import sys

import numpy
from PIL import Image

# 8k - 1 wide and high: the codec's nearest rounding of a scaled size is libjpeg's upward one.
WIDTH, HEIGHT = 127, 95
HEAD = bytes.fromhex("ffd8ffe000104a46494600010201012c012c0000")


def photo(width, height):
    img = Image.new("RGB", (width, height))
    img.putdata([((x * 255) // width, (y * 255) // height, (x * y) % 256)
                 for y in range(height) for x in range(width)])
    return img


def samples(path):
    return numpy.asarray(Image.open(path)).astype(int)


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def check_read(tool, jpg, out_dir, ratio, failures):
    factor = 256 // ratio
    ours = os.path.join(out_dir, "read_%d.pnm" % ratio)
    theirs = os.path.join(out_dir, "djpeg_%d.pgm" % ratio)
    result = run([tool, "jfif-read", jpg, ours, "--ratio", str(ratio)])
    if result.returncode != 0 or result.stderr:
        failures.append("jfif-read --ratio %d: exit %d %s" % (ratio, result.returncode,
                                                              result.stderr))
        return
    subprocess.run(["djpeg", "-grayscale", "-dct", "fast", "-nosmooth", "-scale",
                    "1/%d" % factor, "-outfile", theirs, jpg], check=True)
    mine, reference = samples(ours), samples(theirs)
    want = (-(-HEIGHT // factor), -(-WIDTH // factor), 3)
    if mine.shape != want:
        failures.append("ratio %d: shape %s, not %s" % (ratio, mine.shape, want))
        return
    worst = int(abs(mine[:, :, 0] - reference).max())
    if worst > 3:
        failures.append("ratio %d: first channel %d from djpeg" % (ratio, worst))


def check_rgb(tool, ppm, out_dir, failures):
    direct = os.path.join(out_dir, "rgb.jpg")
    ycc = os.path.join(out_dir, "ycc.ppm")
    staged = os.path.join(out_dir, "staged.jpg")
    steps = [[tool, "jfif-write", ppm, direct, "--dpi", "300", "--rgb"],
             [tool, "colorspace", ppm, ycc, "--to", "ycbcr"],
             [tool, "jfif-write", ycc, staged, "--dpi", "300"]]
    for step in steps:
        result = run(step)
        if result.returncode != 0:
            failures.append("%s: exit %d %s" % (" ".join(step[1:]), result.returncode,
                                                result.stderr))
            return
    with open(direct, "rb") as a, open(staged, "rb") as b:
        if a.read() != b.read():
            failures.append("jfif-write --rgb differs from colorspace then jfif-write")
    # And djpeg sees the RGB photo again (the JFIF colour transform undone); the photo's blue
    # channel is noise that the chroma subsampling smears, so its brightness is compared.
    back = os.path.join(out_dir, "rgb_back.ppm")
    subprocess.run(["djpeg", "-outfile", back, direct], check=True)
    luma = numpy.array([0.299, 0.587, 0.114])
    error = float(abs((samples(back) - samples(ppm)) @ luma).mean())
    if error > 6:
        failures.append("--rgb: djpeg's decode is %.1f from the photo's brightness" % error)


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    failures = []
    ppm, pgm = os.path.join(out_dir, "page.ppm"), os.path.join(out_dir, "page.pgm")
    photo(WIDTH, HEIGHT).save(ppm)
    photo(WIDTH, HEIGHT).convert("L").save(pgm)
    jpg = os.path.join(out_dir, "page.jpg")
    result = run([tool, "jfif-write", ppm, jpg, "--dpi", "300"])
    if result.returncode != 0:
        failures.append("jfif-write: exit %d %s" % (result.returncode, result.stderr))
    else:
        with open(jpg, "rb") as f:
            head = f.read(len(HEAD))
        if head != HEAD:
            failures.append("jfif-write starts with %s" % head.hex())
        silent = run(["djpeg", "-outfile", os.devnull, jpg])
        if silent.returncode != 0 or silent.stderr:
            failures.append("djpeg: %s" % silent.stderr)
        for ratio in (256, 128, 64, 32):
            check_read(tool, jpg, out_dir, ratio, failures)
    gray = os.path.join(out_dir, "gray.jpg")
    result = run([tool, "jfif-write", pgm, gray, "--dpi", "200,100", "--quality", "90",
                  "--sampling", "420"])
    if result.returncode != 0:
        failures.append("jfif-write of a PGM: %s" % result.stderr)
    elif Image.open(gray).mode != "L" or Image.open(gray).info.get("dpi") != (200, 100):
        failures.append("gray JFIF: %s %s" % (Image.open(gray).mode, Image.open(gray).info))
    check_rgb(tool, ppm, out_dir, failures)
    refused = run([tool, "jfif-read", jpg, os.path.join(out_dir, "refused.ppm"), "--ratio", "96"])
    if refused.returncode == 0 or "0x80800000" not in refused.stderr:
        failures.append("--ratio 96 not refused: %r" % refused.stderr)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
