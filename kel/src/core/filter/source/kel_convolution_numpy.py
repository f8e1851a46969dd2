"""Reference convolutions in numpy, for the tests of the convolution engines.

python3 kel_convolution_numpy.py general|symmetric IN OUT W H C BITS u|f KW,KH,CX,CY:c0,c1,...
    [absolute] [fixed]
IN holds raw rows in host order; OUT gets the expected rows."""

import sys

import numpy

FIXED_ONE = 16777216.0
HALF = 0x800000


def dtype(bits, floating):
    if floating:
        return numpy.float32 if bits == 32 else numpy.float64
    return numpy.uint8 if bits == 8 else numpy.uint16


def parse_kernel(text):
    shape, values = text.split(":")
    kw, kh, cx, cy = (int(v) for v in shape.split(","))
    return kw, kh, cx, cy, [float(v) for v in values.split(",")]


def window(image, kw, kh, cx, cy):
    """S(j, p): the image shifted by kernel tap (j, p), edges repeated."""
    h, w = image.shape[:2]
    padded = numpy.pad(image, ((cy, kh - 1 - cy), (cx, kw - 1 - cx), (0, 0)), mode="edge")
    return lambda j, p: padded[j:j + h, p:p + w]


def coefficients(values, kw, kh, fixed):
    k = numpy.array(values, dtype=numpy.float64).reshape(kh, kw)
    if fixed:
        return [[int(c * FIXED_ONE) for c in row] for row in k]
    return k


def accumulate(terms, shape, fixed, group):
    """Adds (samples, coefficient) pairs in the order given: the samples of a pair are summed
    first in the group type, then multiplied once."""
    acc = numpy.zeros(shape, dtype=numpy.int64 if fixed else numpy.float64)
    for samples, k in terms:
        g = samples[0].astype(group)
        for s in samples[1:]:
            g = (g + s.astype(group)).astype(group)
        if fixed:
            acc = acc + g.astype(numpy.int64) * numpy.int64(k)
        else:
            acc = acc + g.astype(numpy.float64) * numpy.float64(k)
    return acc


def general_terms(s, k, kw, kh):
    return [((s(j, i),), k[j][i]) for j in range(kh) for i in range(kw)]


def same(a, b, fixed):
    return a == b if fixed else abs(a - b) <= 2.0**-52


def symmetric_axes(k, kw, kh, cx, cy, fixed):
    sx = kw % 2 == 1 and cx == kw // 2 and all(
        same(k[r][c], k[r][kw - 1 - c], fixed) for r in range(kh) for c in range(cx))
    sy = kh % 2 == 1 and cy == kh // 2 and all(
        same(k[r][c], k[kh - 1 - r][c], fixed) for r in range(cy) for c in range(kw))
    return sx, sy


def symmetric_terms(s, k, kw, kh, cx, cy, fixed):
    n, m = cx, cy
    sx, sy = symmetric_axes(k, kw, kh, cx, cy, fixed)
    if not sx and not sy:
        raise ValueError("kernel symmetric in neither direction")
    terms = []
    if sx and sy:
        for j in range(m):
            for p in range(n):
                terms.append(((s(j, p), s(j, kw - 1 - p), s(kh - 1 - j, p),
                               s(kh - 1 - j, kw - 1 - p)), k[j][p]))
            terms.append(((s(j, n), s(kh - 1 - j, n)), k[j][n]))
        for p in range(n):
            terms.append(((s(m, p), s(m, kw - 1 - p)), k[m][p]))
        terms.append(((s(m, n),), k[m][n]))
    elif sx:
        for j in range(kh):
            for p in range(n):
                terms.append(((s(j, p), s(j, kw - 1 - p)), k[j][p]))
            terms.append(((s(j, n),), k[j][n]))
    else:
        for j in range(m):
            for p in range(kw):
                terms.append(((s(j, p), s(kh - 1 - j, p)), k[j][p]))
        for p in range(kw):
            terms.append(((s(m, p),), k[m][p]))
    return terms


def to_samples(acc, kind, fixed, absolute, floating):
    if floating:
        top = float(numpy.finfo(kind).max)
        return numpy.where(acc < -top, -top, numpy.where(acc > top, top, acc)).astype(kind)
    top = numpy.iinfo(kind).max
    if fixed:
        if absolute:
            a = numpy.abs(acc)
            return numpy.where(a.astype(numpy.float64) / FIXED_ONE > top, top,
                               (a + HALF) >> 24).astype(kind)
        v = acc.astype(numpy.float64) / FIXED_ONE
        return numpy.where(v < 0, 0, numpy.where(v > top, top, (acc + HALF) >> 24)).astype(kind)
    if absolute:
        a = numpy.abs(acc)
        return numpy.where(a > top, top, numpy.floor(a + 0.5)).astype(kind)
    return numpy.where(acc < 0, 0, numpy.where(acc > top, top, numpy.floor(acc + 0.5))).astype(kind)


def convolve(data, width, height, channels, bits, floating, kernel, absolute=False, fixed=False,
             symmetric=False):
    """The expected output bytes of the engines for raw rows data."""
    kw, kh, cx, cy, values = kernel
    kind = dtype(bits, floating)
    fixed = fixed and not floating
    image = numpy.frombuffer(data, dtype=kind).reshape(height, width, channels)
    s = window(image, kw, kh, cx, cy)
    k = coefficients(values, kw, kh, fixed)
    if symmetric:
        terms = symmetric_terms(s, k, kw, kh, cx, cy, fixed)
        group = kind if floating else numpy.int64
    else:
        terms = general_terms(s, k, kw, kh)
        group = numpy.float64
    if fixed:
        group = numpy.int64
    acc = accumulate(terms, image.shape, fixed, group)
    return to_samples(acc, kind, fixed, absolute and not floating, floating).tobytes()


def main():
    mode, src, dst, w, h, c, bits, kind, kernel = sys.argv[1:10]
    flags = sys.argv[10:]
    data = open(src, "rb").read()
    out = convolve(data, int(w), int(h), int(c), int(bits), kind == "f", parse_kernel(kernel),
                   "absolute" in flags, "fixed" in flags, mode == "symmetric")
    open(dst, "wb").write(out)


if __name__ == "__main__":
    main()
