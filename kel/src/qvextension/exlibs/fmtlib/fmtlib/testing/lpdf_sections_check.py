"""Independent check of a linearized writer's section files in a work directory.

usage: lpdf_sections_check.py DIR [SLOTS]

SLOTS lists registered fields, one "slot index section position width" a line; other lines
(the page object counts of fmtlib-cli lpdf-sections) are passed over.

- every "tmp_XREF" record, in order, points at "n 0 obj" of object n = 1, 2, ... in "tmp_PAGES"
  and at its entry field there: ten blanks followed by " 00000 n";
- every registered slot (lines "slot index section position width") lies inside its section and
  holds only blanks of its width;
- every stream's data is as long as its /Length (object) says, and a /FlateDecode stream inflates
  (to a JPEG when /DCTDecode follows).
Prints "checked" or the faults found, one a line.
"""
import re
import struct
import sys
import zlib

work = sys.argv[1]
faults = []


def read(name):
    with open(f"{work}/{name}", "rb") as f:
        return f.read()


pages = read("tmp_PAGES")
xref = read("tmp_XREF")
if len(xref) % 12:
    faults.append(f"tmp_XREF holds {len(xref)} bytes, not whole records")
for n, (offset, position, width) in enumerate(struct.iter_unpack("=III", xref), start=1):
    if not pages.startswith(b"%d 0 obj\n" % n, offset):
        faults.append(f"record {n}: offset {offset} is not at object {n}")
    if width != 10 or pages[position:position + 18] != b" " * 10 + b" 00000 n":
        faults.append(f"record {n}: entry field {position}/{width} is not a blank entry")

if len(sys.argv) > 2:
    sections = {}
    for line in open(sys.argv[2]):
        if line.startswith("page "):
            continue
        slot, index, section, position, width = line.split()
        data = sections.setdefault(section, read(section))
        position, width = int(position), int(width)
        if position + width > len(data) or data[position:position + width] != b" " * width:
            faults.append(f"slot {slot}[{index}] at {position}/{width} in {section} is not blank")


def streams(name, data):
    lengths = {int(m.group(1)): int(m.group(2))
               for m in re.finditer(rb"(\d+) 0 obj\n(\d+)\nendobj\n", data)}
    for m in re.finditer(rb"(\d+) 0 obj\n<<\n((?:(?!obj\n).)*?)>>\nstream\r\n", data, re.S):
        head = m.group(2)
        end = data.find(b"\r\nendstream\n", m.end())
        body = data[m.end():end]
        # A length object, or (the output intent's profile) the length itself.
        ref = re.search(rb"/Length (\d+) 0 R", head)
        direct = re.search(rb"/Length (\d+)\n", head)
        said = lengths.get(int(ref.group(1))) if ref else int(direct.group(1)) if direct else None
        if said != len(body):
            faults.append(f"{name}: object {m.group(1).decode()} stream of {len(body)} bytes, "
                          f"length says {said}")
        if b"/FlateDecode" in head:
            try:
                plain = zlib.decompress(body)
            except zlib.error as e:
                faults.append(f"{name}: object {m.group(1).decode()} does not inflate: {e}")
                continue
            if b"/DCTDecode" in head and not plain.startswith(b"\xff\xd8"):
                faults.append(f"{name}: object {m.group(1).decode()} inflates to no JPEG")
            yield plain


inflated = 0
for name in ("tmp_PAGES", "tmp_FIRSTPAGE"):
    inflated += sum(1 for _ in streams(name, read(name)))
if inflated == 0:
    faults.append("no deflated stream found")
print("\n".join(faults) if faults else "checked")
