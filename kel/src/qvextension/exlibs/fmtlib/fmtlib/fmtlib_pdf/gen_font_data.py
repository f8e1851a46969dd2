#!/usr/bin/python3
"""Writes fmtlib_pdf_font_data.cpp: the single-byte font tables of the text layer from the
Windows code pages (Python's codecs), the Adobe Glyph List (fontTools.agl) and the Helvetica
metrics of Nimbus Sans (fonts-urw-base35) with the differences under that face's own glyph
names for the files that embed it, and the fixed CJK font records.

Run from this folder: /usr/bin/python3 gen_font_data.py"""

import sys
from fontTools import agl

AFM = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm"
PAGES = [1250, 1251, 1252, 1253, 1254]
# Codes 16 to 18 carry three mathematical signs in place of control codes.
SIGNS = {16: ("notequal", 0x2260), 17: ("lessequal", 0x2264), 18: ("greaterequal", 0x2265)}
SIGN_WIDTH = 549
FORCED = {0x20AC: "Euro", 0x0131: "dotlessi", 0x03C2: "sigma1"}


def char_of(page, code):
    try:
        return ord(bytes([code]).decode("cp%d" % page))
    except UnicodeDecodeError:
        return None


def names_of_uv():
    table = {}
    for name, uvs in agl.LEGACY_AGL2UV.items():
        for uv in uvs:
            table.setdefault(uv, []).append((name, len(uvs)))
    return table


NAMES = names_of_uv()


def glyph_name(uv):
    """afii names for Cyrillic, otherwise the shortest name that stands for this character alone."""
    if uv in FORCED:
        return FORCED[uv]
    names = NAMES.get(uv, [])
    if 0x0400 <= uv <= 0x04FF:
        afii = sorted(n for n, _ in names if n.startswith("afii"))
        if afii:
            return afii[0]
    single = sorted((len(n), n) for n, count in names if count == 1 and not n.startswith("afii"))
    if single:
        return single[0][1]
    return "uni%04X" % uv


def read_widths():
    widths = {}
    with open(AFM, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip())
            widths[fields["N"]] = int(fields["WX"])
    return widths


def differences(page, name_of=glyph_name):
    parts = [" 16 /notequal /lessequal /greaterequal "]
    previous = None
    for code in range(128, 256):
        uv = char_of(page, code)
        if uv is None or uv == char_of(1252, code):
            continue
        if previous != code - 1:
            parts.append("%d " % code)
        parts.append("/%s " % name_of(uv))
        previous = code
    return "".join(parts)


def unicode_of(page, code):
    if code < 16:
        return code
    if code in SIGNS:
        return SIGNS[code][1]
    if code < 128:
        return code
    return char_of(page, code)


def ranges(page):
    out = []
    for code in range(256):
        uv = unicode_of(page, code)
        if uv is None:
            continue
        if out and out[-1][1] == code - 1 and out[-1][2] + (code - out[-1][0]) == uv:
            out[-1][1] = code
        else:
            out.append([code, code, uv])
    return out


def to_unicode(page):
    rs = ranges(page)
    text = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    text += "  1 begincodespacerange <00> <FF> endcodespacerange\n"
    text += "  %d beginbfrange\n" % len(rs)
    for first, last, uv in rs:
        text += "    <%02X> <%02X> <%04X>\n" % (first, last, uv)
    text += "  endbfrange\n  endcmap\nCMapName currentdict\n/CMap defineresource pop end end\n"
    return text


def widths(page, metrics):
    table = []
    for code in range(256):
        if code in SIGNS:
            table.append(SIGN_WIDTH)
            continue
        uv = char_of(page, code) if code >= 32 else None
        if uv is None:
            table.append(0)
            continue
        table.append(width_of(uv, metrics))
    return table


def face_name(uv, metrics):
    """The name the Helvetica-metric face (its AFM) gives the character; None without a glyph."""
    candidates = [glyph_name(uv), "uni%04X" % uv] + sorted(n for n, _ in NAMES.get(uv, []))
    return next((name for name in candidates if name in metrics), None)


def width_of(uv, metrics):
    """The metrics of the glyph the name stands for, under whichever name the AFM gives it."""
    name = face_name(uv, metrics)
    return metrics[name] if name else 0


def c_string(text):
    lines = text.split("\n")
    pieces = []
    for i, line in enumerate(lines):
        body = line.replace("\\", "\\\\").replace('"', '\\"')
        if i < len(lines) - 1:
            body += "\\n"
        if body:
            pieces.append('    "%s"' % body)
    return "\n".join(pieces) if pieces else '    ""'


FONT_DICS = [
    ("JP", "MS-Mincho", "90ms-RKSJ-H", "90ms-RKSJ-V"),
    ("ZH", "SimSun", "GB-EUC-H", "GB-EUC-V"),
    ("TW", "MingLiU", "B5pc-H", "B5pc-V"),
    ("KO", "Batang", "KSC-EUC-H", "KSC-EUC-V"),
    ("JPUnicode", "MS-Mincho", "UniJIS-UCS2-H", "UniJIS-UCS2-V"),
    ("JPUnicodeG", "MS-Gothic", "UniJIS-UCS2-H", "UniJIS-UCS2-V"),
    ("ZHUnicode", "SimSun", "UniGB-UCS2-H", "UniGB-UCS2-V"),
    ("TWUnicode", "MingLiU", "UniCNS-UCS2-H", "UniCNS-UCS2-V"),
    ("KOUnicode", "Batang", "UniKS-UCS2-H", "UniKS-UCS2-V"),
]
CID_DICS = [
    ("JP", "Adobe", "Japan1", 2, 2, 1000, [(231, 324, 500), (631, 631, 500)]),
    ("ZH", "Adobe", "GB1", 0, 2, 1000, [(814, 907, 500), (7716, 7716, 500)]),
    ("TW", "Adobe", "CNS1", 0, 2, 1000, [(1, 95, 500)]),
    ("KO", "Adobe", "Korea1", 0, 2, 1000, [(8094, 8188, 500)]),
]
CID_DSCS = [
    ("JP", 859, 709, -140, 7, (0, -137, 1000, 859), 0, 69, 34, 450),
    ("ZH", 859, 0, -140, 4, (0, -141, 996, 855), 0, 0, 0, 0),
    ("TW", 800, 0, -199, 35, (0, -199, 1000, 801), 0, 0, 0, 0),
    ("KO", 858, 0, -141, 6, (0, -154, 1000, 861), 0, 0, 0, 0),
]


def main():
    metrics = read_widths()
    out = ["// Generated by gen_font_data.py: do not edit.",
           '#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_font_data.h"',
           "", 'extern "C" {', ""]
    for page in PAGES:
        out.append("const char FMTLIBPdfFontDiffs%d[] =\n%s;\n" % (page, c_string(differences(page))))
        # The embedded face's own glyph names, where the list's short forms are not among them.
        face = differences(page, lambda uv: face_name(uv, metrics) or glyph_name(uv))
        out.append("const char FMTLIBPdfFontFaceDiffs%d[] =\n%s;\n" % (page, c_string(face)))
        out.append("const char FMTLIBPdfFontToUni%d[] =\n%s;\n" % (page, c_string(to_unicode(page))))
        w = widths(page, metrics)
        rows = ",\n".join("    " + ", ".join("%d" % v for v in w[i:i + 16]) for i in range(0, 256, 16))
        out.append("const int16_t FMTLIBPdfFontWidth%d[256] = {\n%s};\n" % (page, rows))
    for name, base, h, v in FONT_DICS:
        out.append('const FMTLIBPdfFontDic FMTLIBPdfFontDic%s = {"%s", "%s", "%s"};' % (name, base, h, v))
    out.append("")
    for name, reg, order, sup, typ, dw, ws in CID_DICS:
        triples = ", ".join("{%d, %d, %d}" % t for t in ws + [(0, 0, 0)])
        out.append('const FMTLIBPdfCIDFontDic FMTLIBPdfCIDFontDic%s = {"%s", "%s", %d, %d, %d, {%s}};'
                   % (name, reg, order, sup, typ, dw, triples))
    out.append("")
    for name, asc, cap, desc, flags, bbox, ital, sv, sh, xh in CID_DSCS:
        out.append("const FMTLIBPdfCIDFontDsc FMTLIBPdfCIDFontDsc%s = {%d, %d, %d, %d, {%s}, %d, %d, %d, %d};"
                   % (name, asc, cap, desc, flags, ", ".join("%d.0" % b for b in bbox), ital, sv, sh, xh))
    out.append("")
    out.append('}  // extern "C"')
    with open("fmtlib_pdf_font_data.cpp", "w") as f:
        f.write("\n".join(out) + "\n")
    for page in PAGES:
        print("cp%d: %d ranges" % (page, len(ranges(page))), file=sys.stderr)


if __name__ == "__main__":
    main()
