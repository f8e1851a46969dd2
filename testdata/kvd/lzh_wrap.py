#!/usr/bin/env python3
"""Wraps a headerless -lh4- stream in a one-member LZH level-0 archive.

lzh_wrap.py STREAM ORIGINAL ARCHIVE [NAME]: ORIGINAL is the uncompressed file, whose size and
CRC-16 go into the member header so that an extractor can check what it decodes.
"""
import struct
import sys


def crc16(data):
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
        table.append(c)
    crc = 0
    for b in data:
        crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF]
    return crc


def wrap(stream, original, name=b"data.bin"):
    # Level-0 header: size and checksum bytes, then the fields they cover.
    body = (b"-lh4-" + struct.pack("<IIIBBB", len(stream), len(original), 0x00210000, 0x20, 0,
                                   len(name)) + name + struct.pack("<H", crc16(original)))
    header = struct.pack("<BB", len(body), sum(body) & 0xFF) + body
    return header + stream + b"\0"


def main(argv):
    if len(argv) not in (4, 5):
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        stream = f.read()
    with open(argv[2], "rb") as f:
        original = f.read()
    name = argv[4].encode() if len(argv) == 5 else b"data.bin"
    with open(argv[3], "wb") as f:
        f.write(wrap(stream, original, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
