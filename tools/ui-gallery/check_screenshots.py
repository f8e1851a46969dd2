"""Every PNG in the folder opens in Pillow, is at least 100 x 50 and has more than one colour;
there are at least as many as the second argument says."""
import pathlib
import sys

from PIL import Image

folder, least = pathlib.Path(sys.argv[1]), int(sys.argv[2])
shots = sorted(folder.glob("*.png"))
if len(shots) < least:
    sys.exit(f"{len(shots)} screenshots, {least} expected: {[s.name for s in shots]}")
for shot in shots:
    with Image.open(shot) as image:
        image.load()
        width, height = image.size
        if width < 100 or height < 50:
            sys.exit(f"{shot.name} is {width} x {height}")
        if image.convert("RGB").getcolors(maxcolors=1) is not None:
            sys.exit(f"{shot.name} has a single colour")
print(f"{len(shots)} screenshots checked")
