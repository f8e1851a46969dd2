"""Writes a 256-colour GIF with Pillow and takes it apart for the LZW tests.

lzw_gif.py WIDTH HEIGHT SEED DATA INDICES: DATA gets the image's LZW sub-blocks (terminator
included), INDICES the palette index of every pixel; prints the LZW minimum code size.
"""

import io
import random
import sys

from PIL import Image


def image_data(gif):
    """The minimum code size and the sub-blocks of the first image of a GIF file."""
    at = 13
    if gif[10] & 0x80:
        at += 3 << ((gif[10] & 7) + 1)
    while True:
        kind = gif[at]
        if kind == 0x21:  # extension: label, then sub-blocks
            at += 2
            while gif[at]:
                at += gif[at] + 1
            at += 1
        elif kind == 0x2C:
            flags = gif[at + 9]
            at += 10
            if flags & 0x80:
                at += 3 << ((flags & 7) + 1)
            size = gif[at]
            start = at = at + 1
            while gif[at]:
                at += gif[at] + 1
            return size, gif[start:at + 1]
        else:
            raise SystemExit("unexpected GIF block %#x" % kind)


def main():
    width, height, seed = (int(v) for v in sys.argv[1:4])
    rng = random.Random(seed)
    pixels = bytearray()
    while len(pixels) < width * height:
        value = rng.randrange(256)
        pixels += bytes([value]) * rng.choice((1, 1, 2, 5, 17))
    pixels = bytes(pixels[:width * height])
    image = Image.frombytes("P", (width, height), pixels)
    image.putpalette([c for i in range(256) for c in (i, 255 - i, (i * 7) & 255)])
    out = io.BytesIO()
    image.save(out, format="GIF", optimize=False, interlace=False)
    decoded = Image.open(io.BytesIO(out.getvalue()))
    size, data = image_data(out.getvalue())
    with open(sys.argv[4], "wb") as f:
        f.write(data)
    with open(sys.argv[5], "wb") as f:
        f.write(decoded.tobytes())
    print(size)


main()
