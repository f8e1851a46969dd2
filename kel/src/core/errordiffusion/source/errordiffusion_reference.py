#!/usr/bin/python3
"""Error diffusion to 1 bit with the built-in kernels, straight from their weight tables.

usage: errordiffusion_reference.py KERNEL BITS WIDTH HEIGHT IN OUT
KERNEL is 1, 2 or 3; IN holds WIDTH x HEIGHT unsigned little-endian samples of BITS bits;
OUT receives the packed 1-bit rows.
"""
import sys

# (divisor, {(dx, dy): weight}, whether cell (1, 1) takes what the rounded shares leave)
KERNELS = {
    1: (16, {(1, 0): 7, (-1, 1): 3, (0, 1): 5}, True),
    2: (48, {(1, 0): 7, (2, 0): 5,
             (-2, 1): 3, (-1, 1): 5, (0, 1): 7, (1, 1): 5, (2, 1): 3,
             (-2, 2): 1, (-1, 2): 3, (0, 2): 5, (1, 2): 3, (2, 2): 1}, False),
    3: (16, {(1, 0): 8, (-3, 1): 1, (-2, 1): 1, (-1, 1): 2, (0, 1): 4}, False),
}


def rounded_share(n, w, d):
    """n * w / d to the nearest integer, halves away from zero."""
    magnitude = (abs(n) * w + d // 2) // d
    return magnitude if n >= 0 else -magnitude


def diffuse(kernel, bits, width, height, samples):
    divisor, cells, remainder = KERNELS[kernel]
    top = (1 << bits) - 1
    threshold = 1 << (bits - 1)
    errors = {}  # (x, y) -> error waiting there
    out = bytearray()
    for y in range(height):
        row = bytearray((width + 7) // 8)
        for x in range(width):
            n = samples[y * width + x] + errors.pop((x, y), 0)
            if n >= threshold:
                row[x // 8] |= 0x80 >> (x % 8)
                n -= top
            given = 0
            for (dx, dy), w in cells.items():
                s = rounded_share(n, w, divisor)
                given += s
                if 0 <= x + dx < width:
                    errors[(x + dx, y + dy)] = errors.get((x + dx, y + dy), 0) + s
            if remainder and x + 1 < width:
                errors[(x + 1, y + 1)] = errors.get((x + 1, y + 1), 0) + n - given
        out += row
    return bytes(out)


def main():
    kernel, bits, width, height = (int(a) for a in sys.argv[1:5])
    data = open(sys.argv[5], "rb").read()
    step = bits // 8
    samples = [int.from_bytes(data[i:i + step], "little") for i in range(0, len(data), step)]
    open(sys.argv[6], "wb").write(diffuse(kernel, bits, width, height, samples))


if __name__ == "__main__":
    main()
