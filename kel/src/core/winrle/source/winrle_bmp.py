"""BMP RLE files for the decoder tests, read back by Pillow.

convert SEED OUT: a few-colour picture through ImageMagick (convert-im6.q16 ... -type Palette
  -compress RLE BMP3:OUT); prints "width height offset size compression bits".
wrap WIDTH HEIGHT BITS HEX OUT: a BMP holding the given RLE8 (BITS 8) or RLE4 (BITS 4) data.
Both write the indices Pillow decodes, rows in stream order (bottom-up), to OUT.idx."""

import random
import struct
import subprocess
import sys

import numpy as np
from PIL import Image


def pillow_indices(path):
    with Image.open(path) as img:
        indices = np.array(img.convert("P") if img.mode != "P" else img, dtype=np.uint8)
    open(path + ".idx", "wb").write(indices[::-1].tobytes())


def header_fields(path):
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression, size = struct.unpack_from("<iiHHII", data, 18)
    return width, height, offset, size, compression, bits


def convert(seed, out):
    rng = random.Random(seed)
    width, height = rng.randrange(40, 300), rng.randrange(20, 90)
    colours = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(rng.randrange(3, 12))]
    pixels = bytearray()
    for y in range(height):
        x = 0
        while x < width:
            n = min(width - x, rng.randrange(1, 30))
            c = colours[rng.randrange(len(colours))] if rng.randrange(4) else None
            for _ in range(n):
                pixels += bytes(c if c else colours[rng.randrange(len(colours))])
            x += n
    src = out + ".ppm"
    open(src, "wb").write(b"P6\n%d %d\n255\n" % (width, height) + bytes(pixels))
    subprocess.run(["convert-im6.q16", src, "-type", "Palette", "-compress", "RLE",
                    "BMP3:" + out], check=True)
    pillow_indices(out)
    print(*header_fields(out))


def wrap(width, height, bits, data, out):
    entries = 1 << bits
    palette = b"".join(bytes((i * 7 % 256, i * 13 % 256, i * 29 % 256, 0)) for i in range(entries))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 1 if bits == 8 else 2,
                       len(data), 2835, 2835, entries, 0)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    open(out, "wb").write(head + info + palette + data)
    try:
        pillow_indices(out)
        print("ok")
    except Exception as error:  # Pillow refuses some damaged data; the test then skips it
        print("error", error)


if __name__ == "__main__":
    if sys.argv[1] == "convert":
        convert(int(sys.argv[2]), sys.argv[3])
    else:
        wrap(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), bytes.fromhex(sys.argv[5]),
             sys.argv[6])
