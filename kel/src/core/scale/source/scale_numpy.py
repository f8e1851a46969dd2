"""numpy references of the scaling tests.
  scale_numpy.py replicate WIDTH HEIGHT FACTOR IN OUT   1-bit rows, each pixel FACTOR times
  scale_numpy.py subsample DTYPE WIDTH HEIGHT CHANNELS XSTEP YSTEP XOFF YOFF IN OUT"""

import sys

import numpy as np


def replicate(width, height, factor, src, dst):
    row_bytes = (width + 7) // 8
    rows = np.fromfile(src, dtype=np.uint8).reshape(height, row_bytes)
    out = [np.packbits(np.repeat(np.unpackbits(row)[:width], factor)) for row in rows]
    np.concatenate(out).tofile(dst)


def subsample(dtype, width, height, channels, xs, ys, xo, yo, src, dst):
    image = np.fromfile(src, dtype=np.dtype(dtype)).reshape(height, width, channels)
    np.ascontiguousarray(image[yo::ys, xo::xs]).tofile(dst)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "replicate":
        replicate(*map(int, args[:3]), *args[3:])
    elif command == "subsample":
        subsample(args[0], *map(int, args[1:8]), *args[8:])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
