"""Indexed images expanded by Pillow: 8-bit indices with RGB and L palettes of 3 to 256
entries, and a 1-bit image with two RGB entries whose rows are packed most significant bit
first with the padding bits set. Indices stay below the entry count: Pillow fills the rest of
its palette with a ramp, the library with zeros. Writes NAME.idx (index rows), NAME.pal (palette values) and
NAME.out (Pillow's expansion) into OUT_DIR and prints one line a case:
NAME WIDTH HEIGHT INDEX_BITS CHANNELS ENTRIES.
Usage: palette_pillow.py OUT_DIR"""

import os
import sys

import numpy as np
from PIL import Image


def write(out_dir, name, indices, bits, palette, mode):
    height, width = indices.shape
    channels = len(mode)
    entries = len(palette) // channels
    image = Image.fromarray(indices.astype(np.uint8), "P")
    # Pillow holds RGB palettes: a gray palette is given as v, v, v and read back as L.
    image.putpalette(palette if mode == "RGB" else [v for v in palette for _ in range(3)])
    expanded = image.convert(mode).tobytes()
    if bits == 1:
        packed = np.packbits(indices.astype(np.uint8), axis=1)
        pad = packed.shape[1] * 8 - width
        packed[:, -1] |= (1 << pad) - 1
        rows = packed.tobytes()
    else:
        rows = indices.astype(np.uint8).tobytes()
    for suffix, data in ((".idx", rows), (".pal", bytes(palette)), (".out", expanded)):
        with open(os.path.join(out_dir, name + suffix), "wb") as f:
            f.write(data)
    print(name, width, height, bits, channels, entries)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    rng = np.random.default_rng(110)
    for entries in (3, 17, 200, 256):
        for mode in ("RGB", "L"):
            palette = list(rng.integers(0, 256, entries * len(mode)))
            indices = rng.integers(0, entries, (5, 37))
            write(out_dir, "p%d_%s" % (entries, mode), indices, 8, palette, mode)
    write(out_dir, "bilevel", rng.integers(0, 2, (4, 10)), 1, [10, 20, 30, 200, 210, 220], "RGB")


if __name__ == "__main__":
    main()
