"""Writes the expected results of the general sample-type conversion for all 64 pairs of
sample types, computed with numpy float64: v = x * scale + offset (x + offset when scale is 1,
x * scale when the offset is 0, within 2^-52), clipped to the target, rounded halves up for
unsigned and away from zero for signed targets, NaN stored as 0 in integer targets.
Usage: general_cases_numpy.py OUT.csv   (the output is checked in as testdata)"""

import sys

import numpy as np

TYPES = {
    "u8": np.uint8, "s8": np.int8, "u16": np.uint16, "s16": np.int16,
    "u32": np.uint32, "s32": np.int32, "f32": np.float32, "f64": np.float64,
}
EPS = 2.0 ** -52


def limits(name):
    t = TYPES[name]
    info = np.iinfo(t) if name[0] in "us" else np.finfo(t)
    return float(info.min), float(info.max)


def cases(src):
    lo, hi = limits(src)
    floating = src[0] == "f"
    signed = floating or src[0] == "s"
    xs = [(lo, 1.0, 0.0), (hi, 1.0, 0.0), (0.0, 1.0, 0.0), (hi, 2.0, 1e-17), (0.0, 2.0, 1e-17),
          (0.0, 1.0, 1e-17), (100.0, 1.0 + 2.0 ** -52, 0.0), (100.0, 1.0 + 2.0 ** -51, 0.0),
          (hi, 1.0 / 257, 0.0), (lo, -1.0, 0.0), (hi, -1.0, 255.0)]
    # Halves and near-halves from the scale and from the offset.
    xs += [(5.0, 0.5, 0.0), (7.0, 0.5, 0.0), (0.0, 1.0, 254.5), (0.0, 1.0, 255.4),
           (0.0, 1.0, 0.4999), (0.0, 1.0, 2.5), (0.0, 1.0, 3.5), (0.0, 1.0, -2.5),
           (0.0, 1.0, -2.4), (0.0, 1.0, -127.5), (0.0, 1.0, -128.6), (0.0, 1.0, -0.4),
           (1.0, 65534.5, 0.0), (3.0, 1e39, 0.0), (3.0, -1e39, 0.0),
           (1.0, float("inf"), 0.0), (1.0, float("-inf"), 0.0), (1.0, float("nan"), 0.0),
           (0.0, 1.0, float("nan")), (2.0, 0.0, 5.0), (2.0, 0.0, 0.0)]
    if signed:
        xs += [(-5.0, 0.5, 0.0), (-255.0, 0.5, 0.0), (-3.0, 1.0, 0.5)]
    if floating:
        xs += [(float("inf"), 1.0, 0.0), (float("-inf"), 1.0, 0.0), (float("nan"), 1.0, 0.0),
               (2.5, 1.0, 0.0), (-2.5, 1.0, 0.0), (254.5, 1.0, 0.0), (-128.6, 1.0, 0.0),
               (0.4999, 1.0, 0.0), (3.4028234663852886e38, 2.0, 0.0)]
    if src == "f64":
        xs += [(1e39, 1.0, 0.0), (-1e39, 1.0, 0.0), (1e300, 1e10, 0.0)]
    return xs


def expected(dst, x, scale, offset):
    x, scale, offset = np.float64(x), np.float64(scale), np.float64(offset)
    with np.errstate(all="ignore"):
        if abs(scale - 1.0) <= EPS:
            v = x + offset
        elif abs(offset) <= EPS:
            v = x * scale
        else:
            v = x * scale + offset
    lo, hi = limits(dst)
    if dst[0] == "f":
        c = v if np.isnan(v) else min(max(v, lo), hi)
        return float(TYPES[dst](c)).hex()
    if np.isnan(v):
        return "0"
    c = min(max(v, lo), hi)
    r = np.floor(c + 0.5) if dst[0] == "u" or c >= 0 else np.trunc(c - 0.5)
    return str(int(r))


def main():
    with open(sys.argv[1], "w") as out:
        out.write("src,dst,x,scale,offset,expected\n")
        for src in TYPES:
            for dst in TYPES:
                for x, scale, offset in cases(src):
                    # The source value as that type holds it (clipped into its range).
                    lo, hi = limits(src)
                    held = x if np.isnan(x) else float(TYPES[src](min(max(x, lo), hi)))
                    out.write("%s,%s,%s,%s,%s,%s\n" % (src, dst, held.hex(), scale.hex(),
                                                       offset.hex(),
                                                       expected(dst, held, scale, offset)))


if __name__ == "__main__":
    main()
