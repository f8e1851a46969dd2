"""The flattened page a layered-page description gives, each layer decoded on its own:
G4 TIFF by Pillow, JPEG by djpeg, JBIG2 by jbig2dec. Usage: compose_oracle.py SPEC.json OUT.ppm"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image


def read_pnm(data):
    """(kind, width, height, pixels) of a P4 or P6 image."""
    fields, at = [], 0
    while len(fields) < (3 if data[:2] == b"P4" else 4):
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    width, height = int(fields[1]), int(fields[2])
    if fields[0] == b"P4":
        stride = (width + 7) // 8
        bits = np.unpackbits(np.frombuffer(data[at:at + stride * height], np.uint8).reshape(height, stride), axis=1)
        return bits[:, :width].astype(bool)
    return np.frombuffer(data[at:at + width * height * 3], np.uint8).reshape(height, width, 3)


def jbig2(globals_path, page_path):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "mask.pbm")
        args = ["jbig2dec", "-e", "-t", "pbm", "-o", out]
        args += [globals_path] if globals_path else []
        subprocess.run(args + [page_path], check=True, capture_output=True)
        return read_pnm(open(out, "rb").read())


def paint(page, x, y, pixels, where):
    """Copies pixels (h x w x 3) where the mask is set, clipped to the page."""
    h, w = where.shape
    top, left = max(0, -y), max(0, -x)
    bottom, right = min(h, page.shape[0] - y), min(w, page.shape[1] - x)
    if top >= bottom or left >= right:
        return
    target = page[y + top:y + bottom, x + left:x + right]
    cut = where[top:bottom, left:right]
    target[cut] = pixels[top:bottom, left:right][cut]


def layer_pixels(layer):
    kind = layer["kind"]
    if kind == "g4":
        black = np.array(Image.open(layer["file"]).convert("L")) == 0
        rgb = np.where(black[..., None], 0, 255).astype(np.uint8).repeat(3, axis=2)
        return rgb, np.ones(black.shape, bool)
    if kind == "jpeg":
        rgb = read_pnm(subprocess.run(["djpeg", "-ppm", layer["file"]], check=True,
                                      capture_output=True).stdout)
        return rgb, jbig2(layer.get("globals"), layer["mask"])
    if kind == "color":
        mask = jbig2(layer.get("globals"), layer["mask"])
        return np.full(mask.shape + (3,), layer["color"], np.uint8), mask
    shape = (layer["height"], layer["width"])
    return np.full(shape + (3,), layer["color"], np.uint8), np.ones(shape, bool)


def main():
    spec = json.load(open(sys.argv[1]))
    page = np.full((spec["height"], spec["width"], 3), spec["background"], np.uint8)
    for layer in spec["layers"]:
        pixels, where = layer_pixels(layer)
        paint(page, layer["x"], layer["y"], pixels, where)
    with open(sys.argv[2], "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (spec["width"], spec["height"]) + page.tobytes())


if __name__ == "__main__":
    main()
