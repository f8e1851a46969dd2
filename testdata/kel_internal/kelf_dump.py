#!/usr/bin/python3
"""Prints the fields of a KELF raw image file, read with struct alone; exits 1 if malformed."""
import struct
import sys


def main(path):
    blob = open(path, "rb").read()
    if len(blob) < 56:
        sys.exit("short header")
    (magic, version, length, width, height, bits, channels, data_type, encode, color,
     pal_bits, pal_channels, pal_entries) = struct.unpack(">4sIQQQHHIIIHHI", blob[:56])
    if magic != b"KELF" or version != 0x00010000:
        sys.exit("bad magic or version")
    at = 56
    values = []
    if pal_bits or pal_channels or pal_entries:
        count = pal_entries * pal_channels
        if pal_bits == 8:
            values = list(blob[at:at + count])
            at += count
        else:
            values = list(struct.unpack(">%dH" % count, blob[at:at + 2 * count]))
            at += 2 * count
    data = blob[at:]
    if len(data) != length:
        sys.exit("data length %d, file holds %d" % (length, len(data)))
    print("size=%dx%d bits=%d channels=%d types=%d/%d/%d palette=%d/%d/%d values=%s data=%s" % (
        width, height, bits, channels, data_type, encode, color, pal_bits, pal_channels,
        pal_entries, ",".join("%x" % v for v in values), data.hex()))


if __name__ == "__main__":
    main(sys.argv[1])
