"""Python's zlib on files, for the Flate tests: compress LEVEL IN OUT | decompress IN OUT."""

import sys
import zlib


def main():
    mode = sys.argv[1]
    if mode == "compress":
        level, src, dst = int(sys.argv[2]), sys.argv[3], sys.argv[4]
        data = zlib.compress(open(src, "rb").read(), level)
    else:
        src, dst = sys.argv[2], sys.argv[3]
        data = zlib.decompress(open(src, "rb").read())
    open(dst, "wb").write(data)


if __name__ == "__main__":
    main()
