"""The PDF/A-1b rules a file that claims them (pdfaid:part 1 in its XMP packet) must keep, as far
as they can be judged without a validator: not encrypted, /ID in the trailer, an unfiltered XMP
packet whose entries match the information dictionary, an output intent with a version-2 ICC
profile (or no uncalibrated colour at all), every font embedded (pdffonts) with the widths of
its own program (fontTools), and no transparency or LZW.

As a module: problems(path, password=None) gives the failures of one file ([] when it claims nothing).
"""
import re
import struct
import subprocess
import tempfile
import xml.etree.ElementTree as ET
from datetime import datetime

NS = {
    "rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
    "dc": "http://purl.org/dc/elements/1.1/",
    "pdf": "http://ns.adobe.com/pdf/1.3/",
    "xap": "http://ns.adobe.com/xap/1.0/",
    "pdfaid": "http://www.aiim.org/pdfa/ns/id/",
}
DEVICE_OPS = {"g": "DeviceGray", "G": "DeviceGray", "rg": "DeviceRGB", "RG": "DeviceRGB",
              "k": "DeviceCMYK", "K": "DeviceCMYK"}
WIDTH_SLACK = 1


def claims(reader):
    root = reader.trailer["/Root"]
    if "/Metadata" not in root:
        return None
    xml = root["/Metadata"].get_object().get_data()
    return xml if b"<pdfaid:part>1</pdfaid:part>" in xml else None


def xmp_values(xml):
    tree = ET.fromstring(xml[xml.index(b"<x:xmpmeta"):xml.rindex(b"</x:xmpmeta>") + 12])
    out = {}
    for key, path in [("/Title", "dc:title//rdf:li"), ("/Author", "dc:creator//rdf:li"),
                      ("/Subject", "dc:description//rdf:li"), ("/Keywords", "pdf:Keywords"),
                      ("/Producer", "pdf:Producer"), ("/Creator", "xap:CreatorTool"),
                      ("/CreationDate", "xap:CreateDate"), ("/ModDate", "xap:ModifyDate")]:
        node = tree.find(".//" + path, NS)
        if node is not None:
            out[key] = node.text or ""
    if tree.find(".//pdfaid:conformance", NS) is None:
        out["conformance"] = None
    return out


def pdf_date(text):
    m = re.match(r"D:(\d{14})([+-Z])(\d\d)?'?(\d\d)?", text)
    zone = "+00:00" if m.group(2) == "Z" else f"{m.group(2)}{m.group(3)}:{m.group(4)}"
    return datetime.strptime(m.group(1) + zone, "%Y%m%d%H%M%S%z")


def metadata_problems(reader, xml):
    found = []
    stream = reader.trailer["/Root"]["/Metadata"].get_object()
    if "/Filter" in stream:
        found.append("the XMP metadata stream is filtered")
    xmp = xmp_values(xml)
    info = reader.trailer.get("/Info")
    info = info.get_object() if info is not None else {}
    for key in ["/Title", "/Author", "/Subject", "/Keywords", "/Producer", "/Creator",
                "/CreationDate", "/ModDate"]:
        have, want = xmp.get(key), info.get(key)
        if want is None:
            continue
        if have is None:
            found.append(f"information entry {key} has no XMP counterpart")
        elif key.endswith("Date"):
            if datetime.fromisoformat(have) != pdf_date(str(want)):
                found.append(f"{key} {want} against XMP {have}")
        elif have != str(want):
            found.append(f"{key} {str(want)!r} against XMP {have!r}")
    return found


def icc_problem(profile, components):
    if len(profile) < 128 or struct.unpack(">I", profile[:4])[0] != len(profile):
        return "the output profile's size field does not match its length"
    if profile[36:40] != b"acsp" or profile[8] != 2:
        return f"the output profile is not an ICC version 2 profile (version {profile[8]})"
    space = {b"RGB ": 3, b"GRAY": 1, b"CMYK": 4}.get(profile[16:20])
    if space != components or profile[12:16] not in (b"mntr", b"prtr", b"scnr"):
        return f"output profile colour space {profile[16:20]!r} class {profile[12:16]!r}"
    return None


def output_space(reader):
    """The device colour space the output intent stands for; None without one."""
    intents = reader.trailer["/Root"].get("/OutputIntents")
    if intents is None:
        return None, []
    for intent in intents:
        intent = intent.get_object()
        if intent.get("/S") != "/GTS_PDFA1":
            continue
        profile = intent["/DestOutputProfile"].get_object()
        components = int(profile["/N"])
        problem = icc_problem(profile.get_data(), components)
        return {1: "DeviceGray", 3: "DeviceRGB", 4: "DeviceCMYK"}[components], [problem]
    return None, ["no GTS_PDFA1 output intent"]


def colour_problems(reader, intent_space):
    # Without an intent no device colour may be used; with one, only its own kind (and gray).
    allowed = {None: set(), "DeviceRGB": {"DeviceRGB", "DeviceGray"},
               "DeviceGray": {"DeviceGray"}, "DeviceCMYK": {"DeviceCMYK", "DeviceGray"}}
    allowed = allowed[intent_space]
    from pypdf.generic import ContentStream

    found = set()
    for number, page in enumerate(reader.pages, 1):
        content = page.get_contents()
        operations = ContentStream(content, reader).operations if content is not None else []
        for _, op in operations:
            space = DEVICE_OPS.get(op.decode("latin-1"))
            if space and space not in allowed:
                found.add(f"page {number}: {space} operator without a matching output intent")
        for xobject in page.get("/Resources", {}).get("/XObject", {}).values():
            xobject = xobject.get_object()
            space = xobject.get("/ColorSpace")
            if isinstance(space, str) and space[1:] not in allowed and space.startswith("/Device"):
                found.add(f"page {number}: {space} image without a matching output intent")
            if "/SMask" in xobject:
                found.add(f"page {number}: an image with a soft mask")
        if "/Group" in page:
            found.add(f"page {number}: a transparency group")
    return sorted(found)


def font_program_widths(program):
    from fontTools import t1Lib
    from fontTools.pens.basePen import NullPen

    with tempfile.NamedTemporaryFile(suffix=".t1") as f:
        f.write(bytes(program))
        f.flush()
        font = t1Lib.T1Font(f.name)
        font.parse()
    widths = {}
    for name in font["CharStrings"].keys():
        glyph = font["CharStrings"][name]
        glyph.draw(NullPen())
        widths[name] = glyph.width
    return widths


def width_problems(font, name):
    descriptor = font["/FontDescriptor"].get_object()
    if "/FontFile" not in descriptor:
        return []
    widths = font_program_widths(descriptor["/FontFile"].get_object().get_data())
    encoding = font["/Encoding"].get_object()
    names = dict(enumerate(winansi_names()))
    code = None
    for item in encoding.get("/Differences", []):
        if isinstance(item, int):
            code = item
        else:
            names[code] = item[1:]
            code += 1
    first = int(font["/FirstChar"])
    found = []
    for i, width in enumerate(font["/Widths"]):
        glyph = names.get(first + i)
        if width == 0 or glyph is None:
            continue
        if glyph not in widths:
            found.append(f"font {name}: code {first + i} names /{glyph}, missing in the program")
        elif abs(widths[glyph] - int(width)) > WIDTH_SLACK:
            found.append(f"font {name}: /{glyph} is {width} wide, {widths[glyph]} in the program")
    return found


def winansi_names():
    from fontTools.agl import UV2AGL

    names = []
    for code in range(256):
        try:
            names.append(UV2AGL.get(ord(bytes([code]).decode("cp1252"))))
        except UnicodeDecodeError:
            names.append(None)
    return names


def font_problems(reader, path):
    listing = subprocess.run(["pdffonts", path], capture_output=True, text=True).stdout
    # The columns from the right: emb, sub, uni, object number and generation.
    found = [f"font not embedded: {line.split()[0]}" for line in listing.splitlines()[2:]
             if len(line.split()) >= 6 and line.split()[-5] != "yes"]
    seen = set()
    for page in reader.pages:
        for name, font in page.get("/Resources", {}).get("/Font", {}).items():
            if font.idnum in seen:
                continue
            seen.add(font.idnum)
            font = font.get_object()
            if font.get("/Subtype") == "/Type1":
                found += width_problems(font, name)
    return found


def problems(path, password=None):
    import pypdf

    reader = pypdf.PdfReader(path, strict=True)
    if reader.is_encrypted:
        reader.decrypt(password or "")
    xml = claims(reader)
    if xml is None:
        return []
    found = []
    with open(path, "rb") as f:
        data = f.read()
    if not re.match(rb"%PDF-1\.[0-4]\r?\n%[\x80-\xff]{4}", data):
        found.append("the header is not PDF 1.4 or lower with a binary comment line")
    if "/Encrypt" in reader.trailer:
        found.append("encrypted")
    if "/ID" not in reader.trailer:
        found.append("no /ID in the trailer")
    if b"/LZWDecode" in data:
        found.append("an LZW-coded stream")
    if re.search(rb"/(SMask|CA|ca) ", data) or b"/Transparency" in data:
        found.append("transparency")
    found += metadata_problems(reader, xml)
    intent, intent_found = output_space(reader)
    found += [p for p in intent_found if p]
    found += colour_problems(reader, intent)
    found += font_problems(reader, path)
    return found
