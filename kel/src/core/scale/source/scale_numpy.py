"""numpy references of the scaling tests, in one interpreter: scale_numpy.py JOBS, where each
line of the file JOBS is one job:
  replicate WIDTH HEIGHT FACTOR IN OUT   1-bit rows, each pixel FACTOR times
  subsample DTYPE WIDTH HEIGHT CHANNELS XSTEP YSTEP XOFF YOFF IN OUT
  blockmean DTYPE WIDTH HEIGHT CHANNELS OUTWIDTH IN OUT   rows as means of WIDTH // OUTWIDTH
                                                          pixels, halves up, the rest unused"""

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


def blockmean(dtype, width, height, channels, out_width, src, dst):
    image = np.fromfile(src, dtype=np.dtype(dtype)).reshape(height, width, channels)
    d = width // out_width
    used = image[:, : out_width * d].astype(np.int64).reshape(height, out_width, d, channels)
    means = (used.sum(axis=2) + d // 2) // d
    means.astype(np.dtype(dtype)).tofile(dst)


def run(command, args):
    if command == "replicate":
        replicate(*map(int, args[:3]), *args[3:])
    elif command == "subsample":
        subsample(args[0], *map(int, args[1:8]), *args[8:])
    elif command == "blockmean":
        blockmean(args[0], *map(int, args[1:5]), *args[5:])
    else:
        sys.exit("unknown job " + command)


def main():
    with open(sys.argv[1]) as jobs:
        for line in jobs:
            if line.strip():
                command, *args = line.split()
                run(command, args)


if __name__ == "__main__":
    main()
