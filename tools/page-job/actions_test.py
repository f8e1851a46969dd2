"""page-job's engine actions against numpy: table look-ups exactly, the YCbCr round trip of an
exposure step, frame and middle-band erasing, a double-precision 3 x 3 sharpen, the order of
sharpen and scale, and refused tables and kernels.
Usage: actions_test.py PAGE_JOB KEL_IMAGE OUT_DIR"""

import os
import shutil
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "kel", "src", "core", "filter", "source"))
import kel_convolution_numpy  # noqa: E402
import pnm  # noqa: E402

SHARPEN = [0, -0.25, 0, -0.25, 2, -0.25, 0, -0.25, 0]
SHARPEN_PARAMS = ["sharpnessFilterWidth=3", "sharpnessFilterHeight=3", "sharpnessFilterCenterX=1",
                  "sharpnessFilterCenterY=1"]
RGB2YCC = np.array([[0.299, 0.587, 0.114], [-0.168736, -0.331264, 0.5],
                    [0.5, -0.418688, -0.081312]])


class Tool:
    def __init__(self, page_job, kel_image, out):
        self.page_job, self.kel_image, self.out = page_job, kel_image, out
        self.count = 0

    def path(self, name):
        return os.path.join(self.out, name)

    def write(self, image, name):
        return pnm.write(self.path(name), image)

    def data(self, values, name, text=False):
        with open(self.path(name), "w" if text else "wb") as f:
            f.write(" ".join("%r" % v for v in values) if text else bytes(values))
        return "@" + self.path(name)

    def run(self, page, actions, params=()):
        """(exit code, output image or None, stdout, stderr)."""
        self.count += 1
        src = self.write(page, "in%d.pnm" % self.count)
        dst = self.path("out%d.pnm" % self.count)
        # On the global queue: page-job reports only once the run's closing checks are done.
        args = [self.page_job, src, dst, "--actions",
                ",".join(str(a) for a in actions)]
        for p in params:
            args += ["--param", p]
        r = subprocess.run(args, capture_output=True, text=True)
        image = pnm.read(dst) if r.returncode == 0 else None
        return r.returncode, image, r.stdout, r.stderr

    def colorspace(self, image, *args):
        self.count += 1
        src = self.write(image, "cs%d.ppm" % self.count)
        dst = self.path("cs%d_out.ppm" % self.count)
        subprocess.run([self.kel_image, "colorspace", src, dst, *args], check=True,
                       capture_output=True)
        return pnm.read(dst)


def photo(w, h, channels, seed):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:h, 0:w]
    smooth = np.stack([(x * 255) // max(1, w - 1), (y * 255) // max(1, h - 1),
                       (x + 3 * y) % 256], -1)[:, :, :channels]
    return np.clip(smooth + rng.integers(-30, 31, smooth.shape), 0, 255).astype(np.int64)


def sharpened(image):
    h, w, c = image.shape
    kernel = (3, 3, 1, 1, SHARPEN)
    out = kel_convolution_numpy.convolve(image.astype(np.uint8).tobytes(), w, h, c, 8, False,
                                         kernel)
    return np.frombuffer(out, dtype=np.uint8).reshape(h, w, c).astype(np.int64)


def ycc_lut_rgb(rgb, table):
    """Expected exposure: sRGB to YCbCr (rounded), the table per channel, and back."""
    ycc = np.clip(np.floor(rgb @ RGB2YCC.T + [0, 128, 128] + 0.5), 0, 255).astype(np.int64)
    t = np.array(table, dtype=np.int64).reshape(3, 256)
    mapped = np.stack([t[c][ycc[:, :, c]] for c in range(3)], -1).astype(np.float64)
    back = (mapped - [0, 128, 128]) @ np.linalg.inv(RGB2YCC).T
    return np.clip(np.floor(back + 0.5), 0, 255)


def check_tables(t, failures):
    rng = np.random.default_rng(6)
    for channels in (1, 3):
        page = photo(61, 37, channels, channels)
        table = list(rng.integers(0, 256, 256 * channels))
        code, out, _, err = t.run(page, [6], ["brigthnessContrastEntries=256",
                                              "brigthnessContrastLutTable=" +
                                              t.data(table, "bc%d.lut" % channels)])
        want = np.stack([np.array(table).reshape(channels, 256)[c][page[:, :, c]]
                         for c in range(channels)], -1)
        if code != 0 or not np.array_equal(out, want):
            failures.append("brightness table, %d channels: exit %d %s" % (channels, code, err))
    page = photo(40, 30, 3, 9)
    identity = t.data(list(range(256)) * 3, "identity.lut")
    code, out, _, _ = t.run(page, [6], ["brigthnessContrastEntries=256",
                                        "brigthnessContrastLutTable=" + identity])
    if code != 0 or not np.array_equal(out, page):
        failures.append("identity brightness table changed the page")
    code, out, _, _ = t.run(page, [1], ["exposureEntries=256", "exposureLutTable=" + identity])
    round_trip = t.colorspace(t.colorspace(page, "--to", "ycbcr"), "--from", "ycbcr", "--to",
                              "s_rgb")
    if code != 0 or not np.array_equal(out, round_trip) or np.abs(out - page).max() > 2:
        failures.append("identity exposure is not the bare YCbCr round trip")
    table = [min(255, v * 5 // 4) for v in range(256)] + list(range(256)) * 2
    code, out, _, err = t.run(page, [1], ["exposureEntries=256",
                                          "exposureLutTable=" + t.data(table, "expo.lut")])
    if code != 0 or np.abs(out - ycc_lut_rgb(page, table)).max() > 2:
        failures.append("exposure on Y differs from numpy: exit %d %s" % (code, err))
    code, _, stdout, err = t.run(page, [6], ["brigthnessContrastEntries=256",
                                             "brigthnessContrastLutTable=" +
                                             t.data(range(255), "short.lut")])
    if code != 1 or "::Error: lut_data.value" not in stdout or "error -50" not in err:
        failures.append("short table: exit %d %r %r" % (code, stdout, err))


def check_frames(t, failures):
    page = photo(45, 101, 3, 4)
    code, out, _, err = t.run(page, [5], ["eraseFrameLinesMarginH=3", "eraseFrameLinesMarginV=2",
                                          "eraseFrameLinesInnerMargin=5"])
    want = page.copy()
    want[:2], want[-2:], want[:, :3], want[:, -3:] = 255, 255, 255, 255
    want[48:53] = 255
    if code != 0 or not np.array_equal(out, want):
        failures.append("frame and middle band: exit %d %s" % (code, err))
    code, out, _, err = t.run(page, [4], ["eraseFrameMarginH=4", "eraseFrameMarginV=1"])
    want = page.copy()
    want[:1], want[-1:], want[:, :4], want[:, -4:] = 255, 255, 255, 255
    if code != 0 or not np.array_equal(out, want):
        failures.append("frame: exit %d %s" % (code, err))
    code, _, _, err = t.run(page, [4], ["eraseFrameMarginH=0", "eraseFrameMarginV=51"])
    if code != 1 or "error -50" not in err:
        failures.append("a frame taller than the page was not refused: %s" % err)


def check_sharpen_and_scale(t, failures):
    page = photo(83, 59, 3, 5)
    kernel = t.data(SHARPEN, "sharpen.txt", text=True)
    sharp = ["sharpnessTable=" + kernel] + SHARPEN_PARAMS
    code, out, _, err = t.run(page, [0], sharp)
    if code != 0 or not np.array_equal(out, sharpened(page)):
        failures.append("3 x 3 sharpen differs from numpy: exit %d %s" % (code, err))
    size = ["outWidth=50", "outHeight=31"]
    _, scaled, _, _ = t.run(page, [2], size)
    _, scaled_sharpened, _, _ = t.run(sharpened(page), [2], size)
    code_a, scale_then_sharpen, _, _ = t.run(page, [2, 0], sharp + size)
    code_b, sharpen_then_scale, _, _ = t.run(page, [0, 2], sharp + size)
    if code_a != 0 or not np.array_equal(scale_then_sharpen, sharpened(scaled)):
        failures.append("[2, 0] is not the scaled page sharpened")
    if code_b != 0 or not np.array_equal(sharpen_then_scale, scaled_sharpened):
        failures.append("[0, 2] is not the sharpened page scaled")
    if code_a == 0 and code_b == 0 and np.array_equal(scale_then_sharpen, sharpen_then_scale):
        failures.append("[2, 0] and [0, 2] agree")
    code, out, stdout, err = t.run(page, [0], ["sharpnessTable=" +
                                               t.data(SHARPEN[:-1], "short.txt", text=True)] +
                                   SHARPEN_PARAMS)
    if code != 0 or "::Error: ker.value" not in stdout or not np.array_equal(out, page):
        failures.append("short sharpness table: exit %d %r %s" % (code, stdout, err))


def main():
    page_job, kel_image, out = sys.argv[1:4]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    t = Tool(page_job, kel_image, out)
    failures = []
    check_tables(t, failures)
    check_frames(t, failures)
    check_sharpen_and_scale(t, failures)
    for f in failures:
        print(f)
    print("%d failures in %d page jobs" % (len(failures), t.count))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
