"""page-job --jpeg against djpeg: cjpeg pages (colour and gray, 100 x 10 and 2000 x 1000)
decoded block by block from inside the job's requests must be within 4 of
`djpeg -dct fast -nosmooth` (at least 40 dB); a gray page expected as colour is refused, a gray
page 2 rows short is run at its real height with the warning block.
Usage: jpeg_page_test.py PAGE_JOB OUT_DIR"""

import os
import shutil
import subprocess
import sys

import numpy as np

import pnm

DPI = 300


def make_jpeg(out, name, w, h, channels):
    """A smooth page with noise, coded by cjpeg, its JFIF density set to 300 dpi."""
    rng = np.random.default_rng(w + channels)
    y, x = np.mgrid[0:h, 0:w]
    page = np.stack([x * 255 // w, y * 255 // h, (x + y) % 256], -1)[:, :, :channels]
    page = np.clip(page + rng.integers(-4, 5, page.shape), 0, 255).astype(np.uint8)
    src = pnm.write(os.path.join(out, name + ".pnm"), page)
    jpg = os.path.join(out, name + ".jpg")
    subprocess.run(["cjpeg", "-outfile", jpg, src], check=True)
    data = bytearray(open(jpg, "rb").read())
    data[13:18] = bytes([1, DPI >> 8, DPI & 0xFF, DPI >> 8, DPI & 0xFF])
    open(jpg, "wb").write(data)
    return jpg


def run(page_job, jpg, out, expect):
    dst = jpg[:-4] + ".out.pnm"
    r = subprocess.run([page_job, jpg, dst, "--jpeg", ",".join(str(v) for v in expect)],
                       capture_output=True, text=True)
    return r, (pnm.read(dst) if r.returncode == 0 else None)


def main():
    page_job, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    failures = []
    for channels in (3, 1):
        for w, h in ((100, 10), (2000, 1000)):
            name = "c%d_%dx%d" % (channels, w, h)
            jpg = make_jpeg(out, name, w, h, channels)
            r, got = run(page_job, jpg, out, (w, h, DPI, channels))
            theirs = os.path.join(out, name + ".djpeg.pnm")
            subprocess.run(["djpeg", "-dct", "fast", "-nosmooth", "-outfile", theirs, jpg],
                           check=True)
            want = pnm.read(theirs)
            if got is None or got.shape != want.shape:
                failures.append("%s: exit %d %s" % (name, r.returncode, r.stderr[-300:]))
                continue
            diff = np.abs(got - want)
            mse = float((diff ** 2).mean())
            psnr = 99 if mse == 0 else 10 * np.log10(255 * 255 / mse)
            if diff.max() > 4 or psnr < 40 or "WARNING" in r.stderr:
                failures.append("%s: largest %d, %.1f dB" % (name, diff.max(), psnr))
    gray = make_jpeg(out, "gray", 64, 14, 1)
    r, _ = run(page_job, gray, out, (64, 14, DPI, 3))
    if r.returncode != 1 or "image color is invalid" not in r.stderr:
        failures.append("gray as colour: exit %d %s" % (r.returncode, r.stderr[-300:]))
    r, got = run(page_job, gray, out, (64, 16, DPI, 1))
    if got is None or got.shape != (14, 64, 1) or \
            "**** WARNING **** : image size or color is not the same as input parameter" \
            not in r.stderr or "from device: height = 14" not in r.stderr:
        failures.append("short gray page: exit %d %s" % (r.returncode, r.stderr[-500:]))
    for f in failures:
        print(f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
