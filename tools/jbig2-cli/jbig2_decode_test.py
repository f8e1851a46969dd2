"""jbig2-cli decode on the check streams of testdata/jbig2/: the page the test encoder placed,
the page jbig2dec decodes (where it follows the standard, see manifest.txt), and the image
poppler's own decoder extracts from a small PDF that embeds the stream with /JBIG2Globals.
Usage: jbig2_decode_test.py JBIG2_CLI CHECK_DIR OUT_DIR"""
import os
import subprocess
import sys


def pbm(data):
    """(width, height, rows) of a P4 image."""
    fields, at = [], 2
    while len(fields) < 2:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[at:end]))
        at = end
    return fields[0], fields[1], data[at + 1:]


def pdf_with_image(page, globals_stream, width, height):
    """A one-page PDF whose only image is the JBIG2 page stream."""
    parms = b" /DecodeParms << /JBIG2Globals 6 0 R >>" if globals_stream else b""
    content = b"q %d 0 0 %d 0 0 cm /Im0 Do Q" % (width, height)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] "
        b"/Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>" % (width, height),
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
        b"/BitsPerComponent 1 /Filter /JBIG2Decode%s /Length %d >>\nstream\n%s\nendstream"
        % (width, height, parms, len(page), page),
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(globals_stream), globals_stream),
    ]
    out = bytearray(b"%PDF-1.5\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def poppler_rows(out_dir, name, page, globals_stream, width, height):
    path = os.path.join(out_dir, name + ".pdf")
    with open(path, "wb") as f:
        f.write(pdf_with_image(page, globals_stream, width, height))
    prefix = os.path.join(out_dir, name + "-poppler")
    subprocess.run(["pdfimages", path, prefix], check=True, capture_output=True)
    return pbm(open(prefix + "-000.pbm", "rb").read())


def jbig2dec_rows(out_dir, name, page_path, globals_path):
    out = os.path.join(out_dir, name + "-jbig2dec.pbm")
    args = ["jbig2dec", "-e", "-t", "pbm", "-o", out] + ([globals_path] if globals_path else [])
    subprocess.run(args + [page_path], check=True, capture_output=True)
    return pbm(open(out, "rb").read())


def check(cli, check_dir, out_dir, name, has_globals, with_jbig2dec, with_poppler):
    page_path = os.path.join(check_dir, name + ".jb2")
    globals_path = os.path.join(check_dir, name + ".glob") if has_globals else None
    run = subprocess.run([cli, "decode"] + ([globals_path] if globals_path else []) + [page_path],
                         capture_output=True, check=False)
    if run.returncode != 0:
        return [f"{name}: exit {run.returncode}: {run.stderr.decode()}"]
    ours = pbm(run.stdout)
    problems = []
    expected_path = os.path.join(check_dir, name + ".pbm")
    if os.path.exists(expected_path) and pbm(open(expected_path, "rb").read()) != ours:
        problems.append(f"{name}: not the page the encoder placed")
    if with_jbig2dec and jbig2dec_rows(out_dir, name, page_path, globals_path) != ours:
        problems.append(f"{name}: jbig2dec decodes another page")
    page = open(page_path, "rb").read()
    globals_stream = open(globals_path, "rb").read() if globals_path else b""
    if with_poppler and poppler_rows(out_dir, name, page, globals_stream, ours[0], ours[1]) != ours:
        problems.append(f"{name}: poppler extracts another image")
    return problems


def main():
    cli, check_dir, out_dir = sys.argv[1:4]
    os.makedirs(out_dir, exist_ok=True)
    problems = []
    for line in open(os.path.join(check_dir, "manifest.txt")):
        name, has_globals, with_jbig2dec, with_poppler = line.split()
        problems += check(cli, check_dir, out_dir, name, has_globals == "1", with_jbig2dec == "1",
                          with_poppler == "1")
    # A page stream cut short and a missing file are failures, not pages.
    cut = os.path.join(out_dir, "cut.jb2")
    with open(cut, "wb") as f:
        f.write(open(os.path.join(check_dir, "generic.jb2"), "rb").read()[:-30])
    for args in ([cut], [os.path.join(out_dir, "missing.jb2")]):
        if subprocess.run([cli, "decode"] + args, capture_output=True).returncode != 1:
            problems.append(f"{args[-1]} was reported as decoded")
    print("\n".join(problems) if problems else "all checks agree")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
