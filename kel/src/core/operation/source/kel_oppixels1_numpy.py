"""1-bit pixel operators by numpy's unpackbits and packbits, for the C++ tests.

Usage: kel_oppixels1_numpy.py MANIFEST BLOB OUT. Each manifest line describes one case:
op masked channels base_width base_height operand_width operand_height x y base_at operand_at
mask_at, the offsets pointing into BLOB (rows of (width x channels + 7) // 8 bytes, the mask
one channel). OUT receives the packed result rows of every case, case after case, with the
base's padding bits as they were.
"""
import sys

import numpy as np

OPS = {
    "Add": lambda a, b: a | b,
    "Or": lambda a, b: a | b,
    "Sub": lambda a, b: a & (1 - b),
    "Multiply": lambda a, b: a & b,
    "And": lambda a, b: a & b,
    "Xor": lambda a, b: a ^ b,
    "Overwrite": lambda a, b: b,
}


def rows(blob, at, width, height):
    row = (width + 7) // 8
    packed = np.frombuffer(blob, np.uint8, row * height, at).reshape(height, row)
    return np.unpackbits(packed, axis=1)


def main():
    manifest, blob_path, out_path = sys.argv[1:4]
    blob = open(blob_path, "rb").read()
    out = bytearray()
    for line in open(manifest):
        f = line.split()
        op, masked = f[0], f[1] == "1"
        c, bw, bh, ow, oh, x, y, base_at, operand_at, mask_at = map(int, f[2:])
        base = rows(blob, base_at, bw * c, bh).copy()
        operand = rows(blob, operand_at, ow * c, oh)
        x0, y0, x1, y1 = max(x, 0), max(y, 0), min(bw, x + ow), min(bh, y + oh)
        if x0 < x1 and y0 < y1:
            a = base[y0:y1, x0 * c:x1 * c]
            b = operand[y0 - y:y1 - y, (x0 - x) * c:(x1 - x) * c]
            r = OPS[op](a, b)
            if masked:
                m = rows(blob, mask_at, ow, oh)[y0 - y:y1 - y, x0 - x:x1 - x]
                r = np.where(np.repeat(m, c, axis=1) == 1, b, a)
            base[y0:y1, x0 * c:x1 * c] = r
        out += np.packbits(base, axis=1).tobytes()
    open(out_path, "wb").write(bytes(out))


main()
