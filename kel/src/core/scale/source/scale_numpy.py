"""numpy references of the scaling tests, in one interpreter: scale_numpy.py JOBS, where each
line of the file JOBS is one job:
  replicate WIDTH HEIGHT FACTOR IN OUT   1-bit rows, each pixel FACTOR times
  subsample DTYPE WIDTH HEIGHT CHANNELS XSTEP YSTEP XOFF YOFF IN OUT
  blockmean DTYPE WIDTH HEIGHT CHANNELS OUTWIDTH IN OUT   rows as means of WIDTH // OUTWIDTH
                                                          pixels, halves up, the rest unused
  areamean DTYPE WIDTH HEIGHT CHANNELS XFACTOR YFACTOR IN OUT
      groups of HEIGHT // max(HEIGHT // YFACTOR, 1) whole rows, then blockmean of the columns;
      signed row means that are not over a power of two truncate toward zero
  coverage DTYPE WIDTH HEIGHT CHANNELS OUTWIDTH OUTHEIGHT ORDER IN OUT
      the overlap of input and output cells on each axis, rounded after each pass, the
      height first when ORDER is hw (else the width first)"""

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


def areamean(dtype, width, height, channels, fx, fy, src, dst):
    image = np.fromfile(src, dtype=np.dtype(dtype)).reshape(height, width, channels)
    out_height = max(height // fy, 1)
    g = height // out_height
    sums = image[: out_height * g].astype(np.int64).reshape(out_height, g, width, channels)
    n = sums.sum(axis=1) + g // 2
    if g & (g - 1) == 0:
        rows = n // g
    else:
        rows = np.sign(n) * (np.abs(n) // g)
    out_width = max(width // fx, 1)
    d = width // out_width
    used = rows[:, : out_width * d].reshape(out_height, out_width, d, channels)
    means = (used.sum(axis=2) + d // 2) // d
    means.astype(np.dtype(dtype)).tofile(dst)


def coverage_matrix(size, to):
    """Row i: the share of each input cell [j, j + 1) in output cell [i r, (i + 1) r), over r;
    an enlargement's cells are those of the output, each taking its share of the inputs."""
    r = size / to
    starts = np.arange(to)[:, None] * r
    cells = np.arange(size)[None, :]
    overlap = np.minimum(starts + r, cells + 1) - np.maximum(starts, cells)
    return np.clip(overlap, 0, None) / r


def rounded(values, dtype):
    info = np.iinfo(np.dtype(dtype))
    v = np.where(values >= 0, np.floor(values + 0.5), np.ceil(values - 0.5))
    return np.clip(v, info.min, info.max)


def coverage(dtype, width, height, channels, out_width, out_height, order, src, dst):
    image = np.fromfile(src, dtype=np.dtype(dtype)).reshape(height, width, channels)
    v = image.astype(np.float64)
    height_pass = lambda a: rounded(np.einsum("ij,jkc->ikc", coverage_matrix(a.shape[0], out_height), a), dtype)
    width_pass = lambda a: rounded(np.einsum("ij,kjc->kic", coverage_matrix(a.shape[1], out_width), a), dtype)
    v = width_pass(height_pass(v)) if order == "hw" else height_pass(width_pass(v))
    v.astype(np.dtype(dtype)).tofile(dst)


def run(command, args):
    if command == "replicate":
        replicate(*map(int, args[:3]), *args[3:])
    elif command == "subsample":
        subsample(args[0], *map(int, args[1:8]), *args[8:])
    elif command == "blockmean":
        blockmean(args[0], *map(int, args[1:5]), *args[5:])
    elif command == "areamean":
        areamean(args[0], *map(int, args[1:6]), *args[6:])
    elif command == "coverage":
        coverage(args[0], *map(int, args[1:6]), *args[6:])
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
