"""Binary PGM and PPM files of 8-bit samples for the page-job tests."""

import re

import numpy as np


def read(path):
    """The samples as an (height, width, channels) int64 array."""
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P([56])\s+(\d+)\s+(\d+)\s+255\s", data)
    channels = 3 if m.group(1) == b"6" else 1
    w, h = int(m.group(2)), int(m.group(3))
    return np.frombuffer(data[m.end():], dtype=np.uint8).reshape(h, w, channels).astype(np.int64)


def write(path, image):
    h, w, c = image.shape
    with open(path, "wb") as f:
        f.write(b"P%d\n%d %d\n255\n" % (6 if c == 3 else 5, w, h))
        f.write(image.astype(np.uint8).tobytes())
    return path
