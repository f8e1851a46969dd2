"""Reference HSL values from Python's colorsys, for the HSL converter tests.

Prints one line per point, every float in repr form:
  rgb R G B H S L   rgb_to_hls on a 17-point grid and random points
  hsl H S L R G B   hls_to_rgb on whole-degree hues
"""
import colorsys
import random


def main():
    rnd = random.Random(27)
    grid = [i / 16 for i in range(17)]
    points = [(r, g, b) for r in grid for g in grid for b in grid]
    points += [(rnd.random(), rnd.random(), rnd.random()) for _ in range(2000)]
    for r, g, b in points:
        h, l, s = colorsys.rgb_to_hls(r, g, b)
        print("rgb", *(repr(v) for v in (r, g, b, h, s, l)))
    for degrees in range(360):
        for s in (0.0, 0.25, 1.0, rnd.random()):
            for l in (0.0, 0.3, 0.5, 0.75, 1.0, rnd.random()):
                h = degrees / 360
                r, g, b = colorsys.hls_to_rgb(h, l, s)
                print("hsl", *(repr(v) for v in (h, s, l, r, g, b)))


if __name__ == "__main__":
    main()
