#!/usr/bin/python3
"""Checks the checked-in font tables of the text layer against outside sources: the ToUnicode
ranges against Python's code-page codecs, the Differences glyph names against the Adobe Glyph
List of fontTools, and the widths against the Nimbus Sans (Helvetica) AFM of fonts-urw-base35.
Usage: fmtlib_pdf_font_data_test.py fmtlib_pdf_font_data.cpp"""
import re
import sys

from fontTools import agl

AFM = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm"
RANGES = {1250: 102, 1251: 56, 1252: 28, 1253: 32, 1254: 36}
SIGNS = {16: 0x2260, 17: 0x2264, 18: 0x2265}

source = open(sys.argv[1], encoding="utf-8").read()


def c_text(name):
    body = re.search(r"const char %s\[\] =\n(.*?);\n" % name, source, re.S).group(1)
    pieces = re.findall(r'"((?:[^"\\]|\\.)*)"', body)
    return "".join(pieces).encode().decode("unicode_escape")


def c_widths(name):
    body = re.search(r"const int16_t %s\[256\] = \{(.*?)\};" % name, source, re.S).group(1)
    return [int(v) for v in body.replace("\n", " ").split(",")]


def uv_of(page, code):
    if code in SIGNS:
        return SIGNS[code]
    if code < 128:
        return code
    try:
        return ord(bytes([code]).decode("cp%d" % page))
    except UnicodeDecodeError:
        return None


def afm_widths():
    widths = {}
    for line in open(AFM, encoding="latin-1"):
        if line.startswith("C "):
            fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip())
            widths[fields["N"]] = int(fields["WX"])
    return widths


def names_by_uv(widths):
    table = {}
    for name in widths:
        uvs = agl.LEGACY_AGL2UV.get(name, [])
        if name.startswith("uni") and len(name) == 7:
            uvs = [int(name[3:], 16)]
        for uv in uvs:
            table.setdefault(uv, []).append(name)
    return table


failures = []
metrics = afm_widths()
by_uv = names_by_uv(metrics)
for page, count in RANGES.items():
    cmap = c_text("FMTLIBPdfFontToUni%d" % page)
    ranges = re.findall(r"<([0-9A-F]{2})> <([0-9A-F]{2})> <([0-9A-F]{4})>", cmap.split("beginbfrange")[1])
    if len(ranges) != count or ("  %d beginbfrange" % count) not in cmap:
        failures.append("cp%d: %d ranges" % (page, len(ranges)))
    mapped = {}
    for first, last, uv in ranges:
        for code in range(int(first, 16), int(last, 16) + 1):
            mapped[code] = int(uv, 16) + code - int(first, 16)
    for code in range(256):
        if mapped.get(code) != uv_of(page, code):
            failures.append("cp%d: code %d maps to %r" % (page, code, mapped.get(code)))

    diffs = c_text("FMTLIBPdfFontDiffs%d" % page)
    if not diffs.startswith(" 16 /notequal /lessequal /greaterequal ") or not diffs.endswith(" "):
        failures.append("cp%d: Differences frame" % page)
    encoding = {}
    code = None
    for token in diffs.split():
        if token.startswith("/"):
            encoding[code] = token[1:]
            code += 1
        else:
            code = int(token)
    for code in range(128, 256):
        uv = uv_of(page, code)
        differs = uv is not None and uv != uv_of(1252, code)
        if differs != (code in encoding):
            failures.append("cp%d: code %d in Differences: %s" % (page, code, code in encoding))
        elif differs and uv not in agl.LEGACY_AGL2UV.get(encoding[code], []):
            failures.append("cp%d: /%s is not U+%04X" % (page, encoding[code], uv))

    widths = c_widths("FMTLIBPdfFontWidth%d" % page)
    for code in range(256):
        uv = uv_of(page, code) if code >= 32 or code in SIGNS else None
        if code in SIGNS:
            expected = 549
        elif uv is None or code == 127:
            expected = 0
        else:
            expected = {metrics[n] for n in by_uv.get(uv, [])}
            if widths[code] not in expected:
                failures.append("cp%d: width of %d is %d, AFM %s" % (page, code, widths[code], expected))
            continue
        if widths[code] != expected:
            failures.append("cp%d: width of %d is %d, not %d" % (page, code, widths[code], expected))
    for code, width in ((32, 278), (48, 556), (57, 556), (65, 667), (64, 1015)):
        if widths[code] != width:
            failures.append("cp%d: width of %d" % (page, code))

if c_text("FMTLIBPdfFontDiffs1254") != (" 16 /notequal /lessequal /greaterequal 208 /Gbreve 221 /Idot "
                                        "/Scedilla 240 /gbreve 253 /dotlessi /scedilla "):
    failures.append("cp1254 Differences text")
for name in ("Zdot", "Dcroat"):
    if "/%s " % name not in c_text("FMTLIBPdfFontDiffs1250"):
        failures.append("cp1250 lacks /" + name)
for name in ("Deltagreek", "Omegagreek", "mugreek", "sigma1"):
    if "/%s " % name not in c_text("FMTLIBPdfFontDiffs1253"):
        failures.append("cp1253 lacks /" + name)
if "/afii10017 " not in c_text("FMTLIBPdfFontDiffs1251"):
    failures.append("cp1251 lacks /afii10017")

# The embedded face's differences: the same codes, each under a name the face's AFM carries.
for page in RANGES:
    plain = re.findall(r"\d+|/\S+", c_text("FMTLIBPdfFontDiffs%d" % page))
    face = re.findall(r"\d+|/\S+", c_text("FMTLIBPdfFontFaceDiffs%d" % page))
    if [t for t in plain if not t.startswith("/")] != [t for t in face if not t.startswith("/")]:
        failures.append("cp%d: face Differences codes" % page)
    for name in (t[1:] for t in face if t.startswith("/")):
        if name not in metrics:
            failures.append("cp%d: the face has no /%s" % (page, name))

for f in failures[:40]:
    print(f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
