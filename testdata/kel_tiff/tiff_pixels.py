#!/usr/bin/python3
"""Compares the pixels of one TIFF page, as Pillow reads them, with raw rows.

pixels FILE RAW WIDTH HEIGHT BITS CHANNELS PAGE  -> "equal" or the first difference
psnr FILE RAW WIDTH HEIGHT CHANNELS              -> the PSNR of an RGBA file against RGB/gray rows

RAW holds rows of (WIDTH * BITS * CHANNELS + 7) // 8 bytes, 16-bit samples little endian; a
1-bit sample 1 is white. Only the WIDTH pixels of each row are compared.
"""
import sys

import numpy as np
from PIL import Image


def expected_rows(raw, width, height, bits, channels):
    stride = (width * bits * channels + 7) // 8
    data = np.frombuffer(raw, dtype=np.uint8)[: stride * height].reshape(height, stride)
    if bits == 1:
        return np.unpackbits(data, axis=1)[:, :width].astype(np.int64) * 255
    if bits == 16:
        values = data.view("<u2").reshape(height, width, channels)
    else:
        values = data.reshape(height, width, channels)
    values = values.astype(np.int64)
    return values[:, :, 0] if channels == 1 else values


def page_values(path, page):
    image = Image.open(path)
    image.seek(page)
    if image.mode == "1":
        image = image.convert("L")
    return np.array(image).astype(np.int64)


def pixels(path, raw_path, width, height, bits, channels, page):
    want = expected_rows(open(raw_path, "rb").read(), width, height, bits, channels)
    got = page_values(path, page)
    if got.shape != want.shape:
        return "shape %s, wanted %s" % (got.shape, want.shape)
    where = np.argwhere(got != want)
    if len(where):
        at = tuple(where[0])
        return "differs at %s: %s, wanted %s" % (at, got[at], want[at])
    return "equal"


def psnr(path, raw_path, width, height, channels):
    want = expected_rows(open(raw_path, "rb").read(), width, height, 8, channels)
    got = np.array(Image.open(path).convert("RGB")).astype(np.float64)
    if channels == 1:
        got = got[:, :, 0]
    error = np.mean((got - want) ** 2)
    return "%.2f" % (99.0 if error == 0 else 10 * np.log10(255.0 ** 2 / error))


def main(args):
    if args[0] == "pixels":
        print(pixels(args[1], args[2], *map(int, args[3:8])))
    else:
        print(psnr(args[1], args[2], *map(int, args[3:6])))


if __name__ == "__main__":
    main(sys.argv[1:])
