"""kel-image overwrite against Pillow's Image.paste (8-bit gray and RGB) and numpy slice
assignment (16-bit RGB): python3 kel_overwrite_pillow_test.py KEL_IMAGE OUT_DIR.

The mask is a PBM whose stored 1 bits take the operand; Pillow gets it as an L image that is
255 there. Operands that miss the base give the base back, extreme positions included."""

import os
import sys

import numpy
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                "..", "tools", "kel-image"))
from driver_batch import run_batch  # noqa: E402

BASE_W, BASE_H = 60, 40
INT64_MIN, INT64_MAX = -(2 ** 63), 2 ** 63 - 1

# (operand width, height, x, y)
PLACEMENTS = [
    (100, 50, -20, 10),   # cut on the left, lands at (0, 10)
    (10, 10, 55, 35),     # cut on the right and bottom to 5 x 5
    (80, 70, 0, 0),       # larger than the base
    (10, 10, BASE_W - 1, 3),  # one column
    (10, 10, 1 - 10, 3),      # one column from the left
    (7, 5, 13, 21),
    (23, 9, -3, -4),
]
MISSES = [(BASE_W, 0), (0, BASE_H), (-10, 0), (0, -10), (INT64_MIN, 0), (INT64_MAX, 0),
          (0, INT64_MIN), (0, INT64_MAX)]


def write_pnm(path, samples):
    h, w = samples.shape[:2]
    c = 1 if samples.ndim == 2 else samples.shape[2]
    maxval = 65535 if samples.dtype == numpy.uint16 else 255
    data = samples.astype(">u2" if maxval > 255 else "u1").tobytes()
    with open(path, "wb") as f:
        f.write(("P%d\n%d %d\n%d\n" % (5 if c == 1 else 6, w, h, maxval)).encode() + data)


def write_pbm(path, bits):
    h, w = bits.shape
    with open(path, "wb") as f:
        f.write(("P4\n%d %d\n" % (w, h)).encode() + numpy.packbits(bits, axis=1).tobytes())


def eight_bit_cases(out_dir, rng):
    """(name, overwrite arguments, output reader, expected samples) of the gray and RGB bases."""
    cases = []
    for channels, suffix in ((1, ".pgm"), (3, ".ppm")):
        shape = (BASE_H, BASE_W) if channels == 1 else (BASE_H, BASE_W, 3)
        base = rng.integers(0, 256, size=shape, dtype=numpy.uint8)
        base_path = os.path.join(out_dir, "base" + suffix)
        write_pnm(base_path, base)
        mode = "L" if channels == 1 else "RGB"
        for n, (w, h, x, y) in enumerate(PLACEMENTS + [(10, 10, mx, my) for mx, my in MISSES]):
            operand = rng.integers(0, 256, size=(h, w) + shape[2:], dtype=numpy.uint8)
            mask = rng.integers(0, 2, size=(h, w), dtype=numpy.uint8)
            operand_path = os.path.join(out_dir, "operand%d%s" % (n, suffix))
            mask_path = os.path.join(out_dir, "mask%d-%s.pbm" % (n, mode))
            write_pnm(operand_path, operand)
            write_pbm(mask_path, mask)
            for masked in (False, True):
                out_path = os.path.join(out_dir, "out%d-%d%s" % (n, masked, suffix))
                args = [base_path, operand_path, out_path, "--at", "%d,%d" % (x, y)]
                pasted = Image.fromarray(base, mode)
                # Pillow's own offsets are C ints: positions that miss by far stay the base.
                if abs(x) < 2 ** 31 and abs(y) < 2 ** 31:
                    pasted.paste(Image.fromarray(operand, mode), (x, y),
                                 Image.fromarray(mask * 255, "L") if masked else None)
                cases.append(("%s %dx%d at %d,%d masked=%s" % (mode, w, h, x, y, masked),
                              args + (["--mask", mask_path] if masked else []),
                              lambda path: numpy.asarray(Image.open(path)),
                              numpy.asarray(pasted)))
    return cases


def read_raw16(path):
    return numpy.fromfile(path, dtype=numpy.uint16).reshape(BASE_H, BASE_W, 3)


def sixteen_bit_cases(out_dir, rng):
    """The same for a 16-bit RGB base, its result written raw and expected from numpy."""
    cases = []
    base = rng.integers(0, 65536, size=(BASE_H, BASE_W, 3), dtype=numpy.uint16)
    base_path = os.path.join(out_dir, "base16.ppm")
    write_pnm(base_path, base)
    for n, (w, h, x, y) in enumerate(PLACEMENTS):
        operand = rng.integers(0, 65536, size=(h, w, 3), dtype=numpy.uint16)
        mask = rng.integers(0, 2, size=(h, w), dtype=numpy.uint8)
        operand_path = os.path.join(out_dir, "operand16-%d.ppm" % n)
        mask_path = os.path.join(out_dir, "mask16-%d.pbm" % n)
        write_pnm(operand_path, operand)
        write_pbm(mask_path, mask)
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(BASE_W, x + w), min(BASE_H, y + h)
        for masked in (False, True):
            out_path = os.path.join(out_dir, "out16-%d-%d.raw" % (n, masked))
            args = [base_path, operand_path, out_path, "--at", "%d,%d" % (x, y)]
            want = base.copy()
            part = operand[y0 - y:y1 - y, x0 - x:x1 - x]
            if masked:
                keep = mask[y0 - y:y1 - y, x0 - x:x1 - x, None] == 1
                part = numpy.where(keep, part, want[y0:y1, x0:x1])
            want[y0:y1, x0:x1] = part
            cases.append(("16-bit RGB %dx%d at %d,%d masked=%s" % (w, h, x, y, masked),
                          args + (["--mask", mask_path] if masked else []), read_raw16, want))
    return cases


def main():
    kel_image, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = numpy.random.default_rng(57)
    cases = eight_bit_cases(out_dir, rng) + sixteen_bit_cases(out_dir, rng)
    # Every overwrite in one kel-image process: its sanitized start-up outweighs these pages.
    results = run_batch(kel_image, [["overwrite"] + args for _, args, _, _ in cases])
    failures = 0
    for (name, args, read, theirs), (status, message) in zip(cases, results):
        if status != 0:
            failures += 1
            print("FAIL %s: kel-image overwrite %s: exit %s %s" % (name, " ".join(args), status,
                                                                  message))
            continue
        ours = read(args[2])
        if ours.shape != theirs.shape or not numpy.array_equal(ours, theirs):
            failures += 1
            print("FAIL", name)

    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0


sys.exit(main())
