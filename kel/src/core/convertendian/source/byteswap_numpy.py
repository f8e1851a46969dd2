"""Random multi-channel rows of 16-, 32- and 64-bit samples and numpy's byteswap() of them.
Writes BITS.in and BITS.out into OUT_DIR for BITS 16, 32 and 64.
Usage: byteswap_numpy.py OUT_DIR"""

import os
import sys

import numpy as np


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    rng = np.random.default_rng(114)
    for bits, dtype in ((16, np.uint16), (32, np.uint32), (64, np.float64)):
        # 7 pixels of 3 channels, 4 rows; 64-bit samples are raw patterns, NaNs included.
        samples = np.frombuffer(rng.bytes(7 * 3 * 4 * bits // 8), dtype=dtype)
        for suffix, data in ((".in", samples), (".out", samples.byteswap())):
            with open(os.path.join(out_dir, "%d%s" % (bits, suffix)), "wb") as f:
                f.write(data.tobytes())


if __name__ == "__main__":
    main()
