"""Writes the page-job tables of the scan-to-PDF road beside this script:
exposure.lut: three 256-entry 8-bit tables (Y, Cb, Cr): Y stretched from the scanner's 8..247
    to the full range, Cb and Cr unchanged;
sharpen3x3.txt: a 3 x 3 sharpening kernel of weight 1, centre (1, 1).
Run again after changing it: python3 make_tables.py"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
BLACK, WHITE = 8, 247


def stretch(v):
    return max(0, min(255, round((v - BLACK) * 255 / (WHITE - BLACK))))


def main():
    table = bytes(stretch(v) for v in range(256)) + bytes(range(256)) * 2
    with open(os.path.join(HERE, "exposure.lut"), "wb") as f:
        f.write(table)
    kernel = [0, -0.25, 0, -0.25, 2, -0.25, 0, -0.25, 0]
    with open(os.path.join(HERE, "sharpen3x3.txt"), "w") as f:
        f.write(" ".join("%g" % k for k in kernel) + "\n")


if __name__ == "__main__":
    main()
