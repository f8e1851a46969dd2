"""jbig2-cli mmr against Pillow: G4 TIFFs written by Pillow decode to Pillow's own PBM."""
import io
import os
import random
import subprocess
import sys

from PIL import Image


def page(width, height, seed):
    rnd = random.Random(seed)
    img = Image.new("1", (width, height), 1)
    pixels = img.load()
    for _ in range(width * height // 40):
        x, y = rnd.randrange(width), rnd.randrange(height)
        for dx in range(rnd.randrange(1, 12)):
            if x + dx < width:
                pixels[x + dx, y] = 0
    return img


def pbm_bytes(img):
    out = io.BytesIO()
    img.save(out, format="PPM")  # a mode "1" image is written as P4
    return out.getvalue()


def main():
    cli, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    failures = 0
    # Pillow writes 1-bit TIFFs min-is-black, so the decoded rows are written inverted.
    for width, height in [(1728, 300), (61, 17), (200, 40)]:
        path = os.path.join(out_dir, f"page-g4-{width}.tif")
        page(width, height, width).save(path, compression="group4")
        got = subprocess.run([cli, "mmr", path], capture_output=True, check=False)
        want = pbm_bytes(Image.open(path))
        if got.returncode != 0 or got.stdout != want:
            print(f"{path}: exit {got.returncode}, {got.stderr.decode()}, "
                  f"{len(got.stdout)} bytes vs {len(want)}")
            failures += 1
    bad = subprocess.run([cli, "mmr", os.path.join(out_dir, "missing.tif")],
                         capture_output=True, check=False)
    if bad.returncode == 0:
        print("a missing file was reported as decoded")
        failures += 1
    sys.exit(1 if failures else 0)


main()
