"""numpy references for the crop, frame and join tests; each mode writes what the library
should give.

crop IN OUT W H C BITS TYPE X Y CW CH: raw rows of IN (TYPE u, s or f), the cut at X, Y of
    CW x CH clipped at the edges; 1-bit rows are cut bit by bit, padding bits 0.
frame IN OUT W H C BITS TOP BOTTOM LEFT RIGHT VALUE: unsigned rows with the frame painted;
    1-bit rows are painted with 1 for a non-zero VALUE, their padding bits take that bit.
frameband IN OUT W H C BITS MARGIN_H MARGIN_V INNER VALUE: the front end's two halves, each
    framed, upper half first.
runs IN OUT W X CW: IN holds one line of "start end" pairs per row; each row is expanded to
    W pixels, cut at X for CW pixels and its runs printed again."""

import sys

import numpy as np

DTYPES = {("u", 8): np.uint8, ("u", 16): np.uint16, ("u", 32): np.uint32,
          ("s", 8): np.int8, ("s", 16): np.int16, ("s", 32): np.int32,
          ("f", 32): np.float32, ("f", 64): np.float64}


def row_bytes(w, c, bits):
    return (w * c * bits + 7) // 8


def unpack(data, w, h, c):
    """1-bit rows as an (h, w * c) array of pixel bits, padding dropped."""
    rows = np.frombuffer(data, dtype=np.uint8).reshape(h, row_bytes(w, c, 1))
    return np.unpackbits(rows, axis=1)[:, :w * c]


def pack(bits, pad_bit=0):
    width = bits.shape[1]
    padding = np.full((bits.shape[0], (-width) % 8), pad_bit, dtype=np.uint8)
    return np.packbits(np.concatenate((bits, padding), axis=1), axis=1).tobytes()


def samples(data, w, h, c, bits, kind="u"):
    return np.frombuffer(data, dtype=DTYPES[(kind, bits)]).reshape(h, w, c)


def crop(data, w, h, c, bits, kind, x, y, cw, ch):
    cw, ch = min(cw, w - x), min(ch, h - y)
    if bits == 1:
        return pack(unpack(data, w, h, c)[y:y + ch, x * c:(x + cw) * c])
    return samples(data, w, h, c, bits, kind)[y:y + ch, x:x + cw].tobytes()


def frame(data, w, h, c, bits, top, bottom, left, right, value):
    if bits == 1:
        img = unpack(data, w, h, 1).copy()
        ink = 1 if value else 0
    else:
        img = samples(data, w, h, c, bits).copy()
        ink = value
    img[:top] = ink
    img[h - bottom:] = ink
    img[:, :left] = ink
    img[:, w - right:] = ink
    return pack(img, ink) if bits == 1 else img.tobytes()


def frameband(data, w, h, c, bits, margin_h, margin_v, inner, value):
    rb = row_bytes(w, c, bits)
    upper, lower = h // 2, h - h // 2
    return (frame(data[:upper * rb], w, upper, c, bits, margin_v, inner // 2, margin_h,
                  margin_h, value) +
            frame(data[upper * rb:], w, lower, c, bits, inner - inner // 2, margin_v,
                  margin_h, margin_h, value))


def line_runs(bits):
    d = np.diff(np.concatenate(([0], bits.astype(np.int8), [0])))
    return zip(np.flatnonzero(d == 1), np.flatnonzero(d == -1) - 1)


def runs(text, w, x, cw):
    out = []
    for line in text.splitlines():
        values = [int(v) for v in line.split()]
        bits = np.zeros(w, dtype=np.uint8)
        for s, e in zip(values[0::2], values[1::2]):
            bits[s:e + 1] = 1
        out.append(" ".join("%d %d" % r for r in line_runs(bits[x:x + cw])))
    return ("\n".join(out) + "\n").encode()


def main():
    mode, src, dst = sys.argv[1:4]
    args = sys.argv[4:]
    data = open(src, "rb").read()
    if mode == "crop":
        w, h, c, bits = map(int, args[:4])
        result = crop(data, w, h, c, bits, args[4], *map(int, args[5:9]))
    elif mode == "frame":
        result = frame(data, *map(int, args[:9]))
    elif mode == "frameband":
        result = frameband(data, *map(int, args[:8]))
    else:
        result = runs(data.decode(), *map(int, args[:3]))
    open(dst, "wb").write(result)


if __name__ == "__main__":
    main()
