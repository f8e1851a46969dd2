"""Test only: builds layered-image (AMF) streams with struct, as a scanner front end would.

stream(header, objects, count=None) -> bytes. header: dict with xres, yres, width, height
(version 0x10000). Each object: dict with type, bits, colour, compression, row_bytes, data and,
for preview objects (type 200), width and height. count defaults to the number of objects.
"""
import struct

GREY, INV_GREY, RGB, YCBCR = 0x10001, 0x10002, 0x30001, 0x30004


def header(xres, yres, width, height, version=0x10000):
    return b'#AMF' + struct.pack('<IIIII', version, xres, yres, width, height) + bytes(range(8))


def obj(type, bits=8, colour=GREY, compression=1, row_bytes=0, data=b'', width=0, height=0):
    head = bytearray(struct.pack('<I', type) + bytes((i * 7) & 0xff for i in range(44)))
    if type == 200:
        struct.pack_into('<II', head, 12, width, height)
    head += struct.pack('<II', bits, colour) + bytes((i * 3) & 0xff for i in range(24))
    head += struct.pack('<III', compression, row_bytes, len(data))
    return bytes(head) + data + bytes(-len(data) % 4)


def trailer(count):
    return b'FMA#' + struct.pack('<I', count) + b'tail0123'


def stream(hdr, objects, count=None):
    body = b''.join(obj(**o) for o in objects)
    return header(**hdr) + body + trailer(len(objects) if count is None else count)


def without_previews(hdr, objects, count=None):
    """What the splitter keeps in mode 0: the stream less its preview objects."""
    kept = [o for o in objects if o['type'] != 200]
    n = (len(objects) if count is None else count) - (len(objects) - len(kept))
    return header(**hdr) + b''.join(obj(**o) for o in kept) + trailer(n)


def ycbcr_to_rgb(data):
    """The thumbnail conversion of the writer, per 3-byte pixel."""
    def clamp(v):
        v = int(v + 0.5) if v + 0.5 >= 0 else 0
        return max(0, min(255, v))
    out = bytearray()
    for i in range(0, len(data) - len(data) % 3, 3):
        y, cb, cr = data[i], data[i + 1] - 128, data[i + 2] - 128
        out += bytes((clamp(y + 1.402 * cr), clamp(y - 0.34414 * cb - 0.71414 * cr),
                      clamp(y + 1.772 * cb)))
    return bytes(out)
