"""numpy reference for the chroma upsampling tests.

upsample IN OUT W H FORM: IN holds the data units of a W x H page (FORM 422, 411 or 420:
    each unit its luma samples in row order, then Cb and Cr); OUT gets the Y Cb Cr rows,
    each unit's chroma repeated over its pixels."""

import sys

import numpy as np

FACTORS = {"422": (2, 1), "411": (4, 1), "420": (2, 2)}


def upsample(data, w, h, form):
    hx, vy = FACTORS[form]
    ux, uy = -(-w // hx), -(-h // vy)
    unit = hx * vy + 2
    a = np.frombuffer(data, dtype=np.uint8)[:ux * uy * unit].reshape(uy, ux, unit)
    luma = a[..., :hx * vy].reshape(uy, ux, vy, hx).transpose(0, 2, 1, 3)
    luma = luma.reshape(uy * vy, ux * hx)
    cb = np.repeat(np.repeat(a[..., -2], hx, axis=1), vy, axis=0)
    cr = np.repeat(np.repeat(a[..., -1], hx, axis=1), vy, axis=0)
    return np.stack((luma, cb, cr), axis=-1)[:h, :w].tobytes()


def main(argv):
    if argv[1] != "upsample":
        sys.exit("unknown mode " + argv[1])
    with open(argv[2], "rb") as f:
        data = f.read()
    with open(argv[3], "wb") as f:
        f.write(upsample(data, int(argv[4]), int(argv[5]), argv[6]))


if __name__ == "__main__":
    main(sys.argv)
