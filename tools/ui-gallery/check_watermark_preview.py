"""Checks a watermark preview screenshot: a black-framed sheet of the given size, pixels of the
colour blended over white at the density (within 2 per channel) inside it, and nothing but the
window's background outside it.

check_watermark_preview.py PNG WIDTH HEIGHT R,G,B DENSITY
"""
import sys
from collections import Counter

from PIL import Image

path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
colour = [int(c) for c in sys.argv[4].split(",")]
density = int(sys.argv[5]) / 100.0
image = Image.open(path).convert("RGB")
pixels = image.load()
w, h = image.size
background = pixels[0, 0]
black = [(x, y) for y in range(h) for x in range(w) if pixels[x, y] == (0, 0, 0)]
if not black:
    sys.exit("no black frame")
left, right = min(x for x, _ in black), max(x for x, _ in black)
top, bottom = min(y for _, y in black), max(y for _, y in black)
if (right - left + 1, bottom - top + 1) != (width, height):
    sys.exit(f"sheet {right - left + 1} x {bottom - top + 1}, {width} x {height} expected")
for x in range(left, right + 1):
    for y in (top, bottom):
        if pixels[x, y] != (0, 0, 0):
            sys.exit(f"frame broken at {x},{y}")
for y in range(top, bottom + 1):
    for x in (left, right):
        if pixels[x, y] != (0, 0, 0):
            sys.exit(f"frame broken at {x},{y}")
blend = tuple(round(255 + (c - 255) * density) for c in colour)
inside = Counter(pixels[x, y] for y in range(top + 1, bottom) for x in range(left + 1, right))
blended = sum(n for p, n in inside.items() if all(abs(a - b) <= 2 for a, b in zip(p, blend)))
if blended < 20:
    sys.exit(f"{blended} pixels of {blend} inside the sheet: {inside.most_common(5)}")
outside = [(x, y) for y in range(h) for x in range(w)
           if not (left <= x <= right and top <= y <= bottom) and pixels[x, y] != background]
if outside:
    sys.exit(f"{len(outside)} pixels drawn outside the sheet, first at {outside[0]}")
print(f"sheet {width} x {height}, {blended} pixels of {blend}")
