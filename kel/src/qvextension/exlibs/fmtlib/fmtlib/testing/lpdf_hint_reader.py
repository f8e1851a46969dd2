"""Independent reader of a linearized file's primary hint stream (page offset, shared object and
information dictionary hint tables, as the PDF reference's Annex F lays them out).

usage: lpdf_hint_reader.py FILE PAGES [KEY OBJECT]

FILE holds the hint stream object (a header section, or any file whose last stream is the
hint stream); PAGES is the document's page count. With KEY (the RC4 file key in hexadecimal)
and OBJECT (the stream's object number) the stream is first decrypted under the object key of
the standard security handler. The stream is inflated with zlib and decoded field by field;
one line per decoded item is printed:

  page.header  the 13 header items of the page offset hint table
  page.objects / page.lengths / page.content_lengths  the per-page values, least added back
  page.group<k>  the bytes of per-page group k (1 to 7) in hexadecimal, "-" when empty
  page.size / shared.size / info.size  the bytes of each table
  shared.header, shared.lengths, shared.group<k>  the same for the shared object hint table
  info  object number, location, object count and length
  stream.length  bytes between "stream" and "endstream"; decoded.length  after inflating
"""
import hashlib
import re
import struct
import sys
import zlib


def rc4(key, data):
    s, j = list(range(256)), 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out, i, j = bytearray(), 0, 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def object_key(file_key, number):
    digest = hashlib.md5(file_key + struct.pack("<I", number)[:3] + b"\0\0").digest()
    return digest[:min(len(file_key) + 5, 16)]


class Bits:
    def __init__(self, data, at):
        self.data, self.at = data, at

    def u(self, nbytes):
        v = int.from_bytes(self.data[self.at:self.at + nbytes], "big")
        if self.at + nbytes > len(self.data):
            raise ValueError(f"table runs past the stream at {self.at}")
        self.at += nbytes
        return v

    def group(self, widths):
        """Values of the given bit widths, most significant bit first, then byte padding."""
        start, bit, values = self.at, 0, []
        for w in widths:
            v = 0
            for _ in range(w):
                byte = self.data[start + bit // 8]
                v = v << 1 | (byte >> (7 - bit % 8)) & 1
                bit += 1
            values.append(v)
        nbytes = (bit + 7) // 8
        raw = self.data[start:start + nbytes]
        if start + nbytes > len(self.data):
            raise ValueError("group runs past the stream")
        if bit % 8 and raw[-1] & (0xFF >> (bit % 8)):
            raise ValueError(f"padding bits set in the group at {start}")
        self.at += nbytes
        return values, raw.hex() or "-"


def hint_stream(path):
    data = open(path, "rb").read()
    streams = list(re.finditer(rb">>\nstream\r\n", data))
    if not streams:
        raise ValueError("no stream")
    start = streams[-1].end()
    end = data.index(b"\r\nendstream\n", start)
    return data[start:end]


def page_offset_table(b, pages, out):
    head = [b.u(n) for n in (4, 4, 2, 4, 2, 4, 2, 4, 2, 2, 2, 2, 2)]
    least_objects, _, w_objects, least_length, w_length = head[:5]
    w_offset, w_content, w_refs, w_ident, w_numer = head[6], head[8], head[9], head[10], head[11]
    out.append(("page.header", " ".join(map(str, head))))
    objects, g1 = b.group([w_objects] * pages)
    lengths, g2 = b.group([w_length] * pages)
    refs, g3 = b.group([w_refs] * pages)
    _, g4 = b.group([w_ident] * sum(refs))
    _, g5 = b.group([w_numer] * sum(refs))
    _, g6 = b.group([w_offset] * pages)
    content, g7 = b.group([w_content] * pages)
    out.append(("page.objects", " ".join(str(least_objects + v) for v in objects)))
    out.append(("page.lengths", " ".join(str(least_length + v) for v in lengths)))
    out.append(("page.content_lengths", " ".join(str(head[7] + v) for v in content)))
    for k, g in enumerate((g1, g2, g3, g4, g5, g6, g7), start=1):
        out.append((f"page.group{k}", g))


def shared_object_table(b, out):
    head = [b.u(n) for n in (4, 4, 4, 4, 2, 4, 2)]
    first_page, total, w_count, least, w_length = head[2], head[3], head[4], head[5], head[6]
    out.append(("shared.header", " ".join(map(str, head))))
    if first_page > total:
        raise ValueError("more first-page entries than entries")
    lengths, g1 = b.group([w_length] * total)
    flags, g2 = b.group([1] * total)
    signatures = b.data[b.at:b.at + 16 * sum(flags)].hex() or "-"
    b.at += 16 * sum(flags)
    _, g4 = b.group([w_count] * total)
    out.append(("shared.lengths", " ".join(str(least + v) for v in lengths)))
    for k, g in enumerate((g1, g2, signatures, g4), start=1):
        out.append((f"shared.group{k}", g))


def main():
    raw = hint_stream(sys.argv[1])
    pages = int(sys.argv[2])
    plain = raw
    if len(sys.argv) > 4:
        plain = rc4(object_key(bytes.fromhex(sys.argv[3]), int(sys.argv[4])), raw)
    data = zlib.decompress(plain)
    b, out = Bits(data, 0), []
    page_offset_table(b, pages, out)
    out.append(("page.size", b.at))
    start = b.at
    shared_object_table(b, out)
    out.append(("shared.size", b.at - start))
    start = b.at
    out.append(("info", " ".join(str(b.u(4)) for _ in range(4))))
    out.append(("info.size", b.at - start))
    if b.at != len(data):
        raise ValueError(f"{len(data) - b.at} bytes after the information table")
    out.append(("stream.length", len(raw)))
    out.append(("decoded.length", len(data)))
    print("\n".join(f"{k} {v}" for k, v in out))


main()
