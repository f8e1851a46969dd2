#!/usr/bin/python3
"""Writes a ZEFRO page in an AMF container, built from the container's layout with struct:
a 32-byte header, objects of 23 parameter words and their data padded to whole words, and a
16-byte trailer. Usage: fmtlib_pdf_amf_stream.py OUT [VERSION [SECOND_TYPE [TRAILER_COUNT]]]"""
import struct
import sys

out = sys.argv[1]
version = int(sys.argv[2], 0) if len(sys.argv) > 2 else 0x10000
second_type = int(sys.argv[3]) if len(sys.argv) > 3 else 1
# (type, colour, compression, width, height, line length, data)
objects = [
    (1, 0x30004, 300, 40, 30, 0, b"\xff\xd8\x01\x02\x03"),
    (second_type, 0x10001, 110, 64, 48, 8, bytes(range(10, 18))),
    (3, 0x30001, 0, 16, 16, 0, b""),  # a fill layer: a colour, no data
]
trailer_count = int(sys.argv[4]) if len(sys.argv) > 4 else len(objects) + 1

data = struct.pack("<8i", 0x464D4123, version, 300, 300, 2480, 3508, 0, 0)
for i, (kind, colour, comp, w, h, line, body) in enumerate(objects):
    words = [kind, 10 * i, 20 * i, w, h] + [0] * 8 + [colour, 1, 2, 3, 4, w, h, comp, line, len(body)]
    data += struct.pack("<23i", *words) + body + b"\0" * (-len(body) % 4)
data += struct.pack("<4I", 0x23414D46, trailer_count, 0, 0)
open(out, "wb").write(data)
