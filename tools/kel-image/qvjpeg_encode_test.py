"""kel-image qvjpeg-encode checks: a Pillow-made YCbCr PPM at 4:2:0 and a PGM give files that
djpeg decodes with nothing on stderr, with the sampling asked for in SOF0.
Usage: qvjpeg_encode_test.py KEL_IMAGE OUT_DIR"""

import os
import subprocess
import sys

from PIL import Image


def sof0(data):
    i = data.index(b"\xff\xc0")
    return data[i:i + 2 + (data[i + 2] << 8 | data[i + 3])]


def photo(width, height):
    img = Image.new("RGB", (width, height))
    img.putdata([((x * 255) // width, (y * 255) // height, (x * y) % 256)
                 for y in range(height) for x in range(width)])
    return img


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    ppm = os.path.join(out_dir, "ycc.ppm")
    pgm = os.path.join(out_dir, "gray.pgm")
    # PPM stores three samples a pixel; these are Y, Cb, Cr as Pillow converts them.
    Image.frombytes("RGB", (67, 45), photo(67, 45).convert("YCbCr").tobytes()).save(ppm)
    photo(50, 33).convert("L").save(pgm)
    cases = [
        (ppm, ["--sampling", "420", "--quality", "80", "--dpi", "300"], 3, 0x22),
        (pgm, ["--restart", "3"], 1, 0x11),
    ]
    failures = []
    for src, options, components, first_sampling in cases:
        out = src + ".jpg"
        result = subprocess.run([tool, "qvjpeg-encode", src, out, *options],
                                capture_output=True, text=True)
        if result.returncode != 0:
            failures.append("%s: exit %d %s" % (src, result.returncode, result.stderr))
            continue
        data = open(out, "rb").read()
        header = sof0(data)
        if header[9] != components or header[11] != first_sampling:
            failures.append("%s: SOF0 %s" % (src, header.hex()))
        djpeg = subprocess.run(["djpeg", "-outfile", os.devnull, out], capture_output=True)
        if djpeg.returncode != 0 or djpeg.stderr:
            failures.append("%s: djpeg said %r" % (src, djpeg.stderr))
    bad = subprocess.run([tool, "qvjpeg-encode", ppm, os.path.join(out_dir, "x.jpg"),
                          "--sampling", "440"], capture_output=True, text=True)
    if bad.returncode == 0:
        failures.append("--sampling 440 accepted")
    for failure in failures:
        print("FAIL", failure)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
