"""kel-image qvjpeg-decode beside djpeg -dct fast -nosmooth on streams cjpeg makes: gray output
at every scale (a colour and a gray stream, baseline and progressive), RGB at full size, also
of every sampling and of saturated colours whose edges ring past the sample range (beside
djpeg's accurate transform).
At most 3 apart and 45 dB (RGB: 4 and 40 dB).
Usage: qvjpeg_decode_test.py KEL_IMAGE OUT_DIR"""

import os
import subprocess
import sys

import numpy
from PIL import Image


def photo(width, height):
    img = Image.new("RGB", (width, height))
    img.putdata([((x * 255) // width, (y * 255) // height, (x * y) % 256)
                 for y in range(height) for x in range(width)])
    return img


def saturated(width, height):
    colours = [(255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 0), (255, 255, 0),
               (0, 255, 255), (255, 0, 255)]
    img = Image.new("RGB", (width, height))
    img.putdata([colours[(x // 5 + (y // 7) * 3 + (x + y) // 13) % 8]
                 for y in range(height) for x in range(width)])
    return img


def pnm(path):
    return numpy.asarray(Image.open(path)).astype(int)


def compare(ours, theirs, largest, min_psnr):
    h = min(ours.shape[0], theirs.shape[0])
    w = min(ours.shape[1], theirs.shape[1])
    d = ours[:h, :w] - theirs[:h, :w]
    mse = float((d * d).mean())
    psnr = 99.0 if mse == 0 else 10 * numpy.log10(255 * 255 / mse)
    worst = int(abs(d).max())
    return None if worst <= largest and psnr >= min_psnr else "largest %d, %.1f dB" % (worst, psnr)


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    ppm, pgm = os.path.join(out_dir, "photo.ppm"), os.path.join(out_dir, "photo.pgm")
    photo(181, 133).save(ppm)
    photo(181, 133).convert("L").save(pgm)
    vivid = os.path.join(out_dir, "saturated.ppm")
    saturated(181, 133).save(vivid)
    rgb_streams = {
        "color_1x2": (ppm, ["-sample", "1x2"]),
        "color_4x1": (ppm, ["-sample", "4x1"]),
        "saturated_1x1": (vivid, ["-sample", "1x1", "-quality", "90"]),
        "saturated_2x1": (vivid, ["-sample", "2x1", "-quality", "85"]),
        "saturated_2x2": (vivid, ["-sample", "2x2"]),
        "saturated_4x1": (vivid, ["-sample", "4x1", "-quality", "90"]),
        "saturated_1x2": (vivid, ["-sample", "1x2", "-quality", "90"]),
    }
    streams = {
        "color": (ppm, ["-sample", "2x2"]),
        "color_restart": (ppm, ["-sample", "2x1", "-restart", "2"]),
        "gray": (pgm, []),
        "progressive": (ppm, ["-sample", "2x2", "-progressive"]),
    }
    cases = []
    for name in streams:
        for scale in (1, 2, 4, 8):
            cases.append((name, ["--gray", "--scale", str(scale)],
                          ["-grayscale", "-scale", "1/%d" % scale], 3, 45))
    cases += [("color", ["--rgb"], [], 4, 40), ("color_restart", ["--rgb"], [], 4, 40)]
    # libjpeg-turbo's fast transform overflows on saturated blocks: those take its accurate one.
    cases += [(name, ["--rgb"], ["-dct", "int"] if name.startswith("saturated") else [], 4, 40)
              for name in rgb_streams]
    streams.update(rgb_streams)
    failures = []
    for name, (src, cjpeg_args) in streams.items():
        jpg = os.path.join(out_dir, name + ".jpg")
        subprocess.run(["cjpeg", *cjpeg_args, "-outfile", jpg, src], check=True)
    for name, ours_args, djpeg_args, largest, min_psnr in cases:
        jpg = os.path.join(out_dir, name + ".jpg")
        ours = os.path.join(out_dir, "%s%s.ours.pnm" % (name, "".join(ours_args)))
        theirs = ours.replace(".ours.", ".djpeg.")
        result = subprocess.run([tool, "qvjpeg-decode", jpg, ours, *ours_args],
                                capture_output=True, text=True)
        if result.returncode != 0:
            failures.append("%s %s: exit %d %s" % (name, ours_args, result.returncode,
                                                   result.stderr))
            continue
        subprocess.run(["djpeg", "-dct", "fast", "-nosmooth", *djpeg_args, "-outfile", theirs,
                        jpg], check=True)
        problem = compare(pnm(ours), pnm(theirs), largest, min_psnr)
        if problem:
            failures.append("%s %s: %s" % (name, ours_args, problem))
    refused = subprocess.run([tool, "qvjpeg-decode", os.path.join(out_dir, "color.jpg"),
                              os.path.join(out_dir, "refused.ppm"), "--rgb", "--scale", "2"],
                             capture_output=True, text=True)
    if refused.returncode == 0 or "-2" not in refused.stderr:
        failures.append("--rgb --scale 2 not refused with -2: %r" % refused.stderr)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
