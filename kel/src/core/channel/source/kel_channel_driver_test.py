"""kel-image select and merge against netpbm's pamchannel and pamstack:
python3 kel_channel_driver_test.py KEL_IMAGE OUT_DIR.

Results of 1 or 3 channels are compared through pamtopnm (kel-image writes them as PGM and
PPM), results of 2 or 4 channels as PAM; the tuple type follows the channel count."""

import os
import subprocess
import sys

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                "..", "tools", "kel-image"))
from driver_batch import run_batch  # noqa: E402

WIDTH, HEIGHT = 37, 11
TUPLE_TYPES = {1: "GRAYSCALE", 2: "", 3: "RGB", 4: "CMYK"}


def image_file(out_dir, name, samples, maxval, pam):
    h, w, c = samples.shape
    data = samples.astype(">u2" if maxval > 255 else "u1").tobytes()
    if pam:
        tuple_type = TUPLE_TYPES[c]
        header = "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\n%sENDHDR\n" % (
            w, h, c, maxval, "TUPLTYPE %s\n" % tuple_type if tuple_type else "")
        path = os.path.join(out_dir, name + ".pam")
    else:
        header = "P%d\n%d %d\n%d\n" % (5 if c == 1 else 6, w, h, maxval)
        path = os.path.join(out_dir, name + (".pgm" if c == 1 else ".ppm"))
    with open(path, "wb") as f:
        f.write(header.encode() + data)
    return path


def write_inputs(out_dir, rng):
    inputs = {}
    for maxval in (255, 65535):
        for channels, pam in ((1, False), (3, False), (1, True), (3, True), (4, True)):
            samples = rng.integers(0, maxval + 1, size=(HEIGHT, WIDTH, channels))
            name = "in%d-%d%s" % (channels, maxval, "-pam" if pam else "")
            inputs[name] = (image_file(out_dir, name, samples, maxval, pam), channels, maxval)
    return inputs


def netpbm(command, as_pnm):
    out = subprocess.run(command, capture_output=True, check=True).stdout
    if as_pnm:
        out = subprocess.run(["pamtopnm"], input=out, capture_output=True, check=True).stdout
    return out


def tuple_option(channels):
    return ["-tupletype", TUPLE_TYPES[channels]] if TUPLE_TYPES[channels] else []


def out_path(out_dir, name, channels):
    return os.path.join(out_dir, name + {1: ".pgm", 2: ".pam", 3: ".ppm", 4: ".pam"}[channels])


def same(path, expected, what):
    with open(path, "rb") as f:
        if f.read() == expected:
            return True
    print("%s: differs from netpbm" % what)
    return False


# A case is (what, kel-image arguments, output, netpbm command or None, compared as PNM).
def selection_cases(out_dir, inputs):
    cases = []
    for name, (path, channels, _) in inputs.items():
        for first in range(channels):
            for count in range(1, channels - first + 1):
                out = out_path(out_dir, "%s-select-%d-%d" % (name, first, count), count)
                cases.append(("select %s %d %d" % (name, first, count),
                              ["select", path, out, str(first), str(count)], out,
                              ["pamchannel"] + tuple_option(count) + ["-infile", path] +
                              [str(first + k) for k in range(count)], count in (1, 3)))
    return cases


def merge_cases(out_dir, inputs):
    cases = []
    for maxval in (255, 65535):
        gray, rgb = inputs["in1-%d" % maxval][0], inputs["in3-%d" % maxval][0]
        gray_pam, rgb_pam = inputs["in1-%d-pam" % maxval][0], inputs["in3-%d-pam" % maxval][0]
        two = out_path(out_dir, "two-%d" % maxval, 2)
        # Runs before the stacks that read it.
        cases.append(("merge two-%d" % maxval, ["merge", two, gray, gray_pam], two, None, False))
        channels_of = {path: channels for path, channels, _ in inputs.values()}
        channels_of[two] = 2
        stacks = [
            [gray, gray_pam, gray],            # three planes as RGB
            [gray, gray, gray_pam, gray],      # four planes as CMYK
            [rgb, gray],                       # RGB and one more as CMYK
            [gray_pam, rgb_pam],               # one and three as CMYK
            [two, gray],                       # a two-channel input, then one plane
            [gray, gray_pam],                  # two planes: no tuple type
        ]
        for n, files in enumerate(stacks):
            channels = sum(channels_of[f] for f in files)
            out = out_path(out_dir, "merge-%d-%d" % (maxval, n), channels)
            cases.append(("merge %d %s" % (n, [os.path.basename(f) for f in files]),
                          ["merge", out] + files, out,
                          ["pamstack"] + tuple_option(channels) + files, channels in (1, 3)))
    return cases


def check_results(kel_image, cases):
    """Runs every case in one kel-image process: its sanitized start-up outweighs these pages."""
    failures = 0
    for (what, args, out, expected, as_pnm), (status, message) in zip(
            cases, run_batch(kel_image, [args for _, args, _, _, _ in cases])):
        if status != 0:
            print("%s: exit %s %s" % (" ".join(args), status, message))
            failures += 1
        elif expected:
            failures += not same(out, netpbm(expected, as_pnm), what)
    return failures


def check_refusals(kel_image, out_dir, inputs):
    failures = 0
    small = image_file(out_dir, "small", numpy.zeros((3, 4, 1), dtype=numpy.uint8), 255, False)
    result = subprocess.run([kel_image, "merge", os.path.join(out_dir, "x.ppm"), small,
                             inputs["in1-255"][0], small], capture_output=True, text=True)
    if result.returncode != 1 or '0x80800000 "KEL_MergeChannelEngine::initiate()"' not in \
            result.stderr:
        print("merge of different sizes: exit %d %s" % (result.returncode, result.stderr))
        failures += 1
    result = subprocess.run([kel_image, "select", inputs["in3-255"][0],
                             os.path.join(out_dir, "x.pgm"), "3", "1"],
                            capture_output=True, text=True)
    if result.returncode != 1 or "KEL_Select1Channel8xNBitsEngine::initiate()" not in \
            result.stderr:
        print("select past the last channel: exit %d %s" % (result.returncode, result.stderr))
        failures += 1
    return failures


def main():
    kel_image, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    inputs = write_inputs(out_dir, numpy.random.default_rng(55))
    failures = (check_results(kel_image, selection_cases(out_dir, inputs) +
                              merge_cases(out_dir, inputs)) +
                check_refusals(kel_image, out_dir, inputs))
    print("%d failure(s)" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
