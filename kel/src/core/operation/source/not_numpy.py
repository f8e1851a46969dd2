"""numpy reference for the run-length inversion tests.

SEED COUNT: prints COUNT lines "width|runs of a|runs of ~a" for random rows a."""

import os
import random
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "qvrle",
                                "source"))
from qvrle_numpy import runs  # noqa: E402


def random_bits(rng, width):
    # Long stretches and noise; lines that start or end with a run, or are empty or full.
    bits = np.zeros(width, dtype=np.uint8)
    x = 0
    while x < width:
        n = rng.randrange(1, 30)
        kind = rng.randrange(4)
        for k in range(x, min(width, x + n)):
            bits[k] = 1 if kind == 0 else (rng.randrange(2) if kind == 1 else 0)
        x += n
    if rng.randrange(10) == 0:
        bits[:] = rng.randrange(2)
    return bits


def main(seed, count):
    rng = random.Random(seed)
    for _ in range(count):
        width = rng.randrange(1, 300)
        a = random_bits(rng, width)
        inverse = ~a & 1
        print("|".join([str(width), " ".join(map(str, runs(a))), " ".join(map(str, runs(inverse)))]))


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]))
