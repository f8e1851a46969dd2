"""numpy reference for the channel tests.

select IN OUT W H C BITS FIRST:COUNT...: for the N-th run, OUT.N gets the raw rows of IN (W x H
    pixels of C channels of BITS bits) cut down to channels FIRST .. FIRST + COUNT - 1;
    samples move as unsigned units of their size, bit for bit; 1-bit rows come out with
    padding bits 0."""

import sys

import numpy as np

UNITS = {8: np.uint8, 16: np.uint16, 32: np.uint32, 64: np.uint64}


def select(data, w, h, c, bits, first, count):
    if bits == 1:
        row = (w * c + 7) // 8
        rows = np.frombuffer(data, dtype=np.uint8).reshape(h, row)
        pixels = np.unpackbits(rows, axis=1)[:, :w * c].reshape(h, w, c)
        picked = pixels[..., first:first + count].reshape(h, w * count)
        padding = np.zeros((h, (-(w * count)) % 8), dtype=np.uint8)
        return np.packbits(np.concatenate((picked, padding), axis=1), axis=1).tobytes()
    a = np.frombuffer(data, dtype=UNITS[bits]).reshape(h, w, c)
    return np.ascontiguousarray(a[..., first:first + count]).tobytes()


def main(argv):
    if argv[1] != "select":
        sys.exit("unknown mode " + argv[1])
    with open(argv[2], "rb") as f:
        data = f.read()
    w, h, c, bits = (int(v) for v in argv[4:8])
    for n, run in enumerate(argv[8:]):
        first, count = (int(v) for v in run.split(":"))
        with open("%s.%d" % (argv[3], n), "wb") as f:
            f.write(select(data, w, h, c, bits, first, count))


if __name__ == "__main__":
    main(sys.argv)
