"""Checks a whole linearized file with outside programs and against the values the layout
gives: the black-box check of pdf_file_check.py (the end-of-file marker, qpdf's linearization
and syntax checks without a warning, pypdf in strict mode, OCR words inside the page),
pdfinfo's "Optimized: yes" and page count,
pdftoppm rendering every page, pdftotext finding the given words, and the hint values that
qpdf shows (objects and bytes of every page) against the file's own object offsets, /S and /I
against the decoded hint stream's table sizes.

usage: lpdf_file_check.py FILE PAGES [--password P] [WORD...]

Prints "ok" or the first failing check and exits 1.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_file_check  # noqa: E402


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, errors="replace")


def fail(message):
    print(message)
    sys.exit(1)


def page_values(shown):
    pages = re.findall(r"Page \d+:\n  nobjects: (\d+)\n  length: (\d+)", shown)
    return [(int(n), int(length)) for n, length in pages]


def layout_values(data, pages):
    """Objects and bytes of every page from the file: page 1 runs from the first-page section's
    start (/E minus its length is not known, so qpdf's own first-page figure is taken as shown)
    and later pages from their page object to the next page's, the last to the page tree."""
    offsets = {int(m.group(1)): m.start() for m in re.finditer(rb"(?<![0-9])(\d+) 0 obj", data)}
    tree = re.search(rb"(\d+) 0 obj\s*<<\s*/Type /Pages", data)
    kids = re.search(rb"/Kids *\[([^\]]*)\]", data[tree.start():])
    numbers = [int(k) for k in re.findall(rb"(\d+) 0 R", kids.group(1))]
    later = numbers[1:]
    ends = later[1:] + [int(tree.group(1))]
    return [(end - first, offsets[end] - offsets[first]) for first, end in zip(later, ends)]


def hint_sizes(path, data, pages):
    lin = re.search(rb"/Linearized.*?/H \[ *(\d+) +(\d+) *\]", data, re.S)
    head = data[int(lin.group(1)):int(lin.group(1)) + 200]
    shared = re.search(rb"/S (\d+)", head)
    info = re.search(rb"/I (\d+)", head)
    with tempfile.NamedTemporaryFile(suffix=".hint", delete=False) as f:
        f.write(data[int(lin.group(1)):int(lin.group(1)) + int(lin.group(2))])
    reader = os.path.join(os.path.dirname(__file__), "lpdf_hint_reader.py")
    out = run(sys.executable, reader, f.name, str(pages))
    os.unlink(f.name)
    return out, shared, info


def main():
    path, pages = sys.argv[1], int(sys.argv[2])
    rest = sys.argv[3:]
    password = None
    if rest[:1] == ["--password"]:
        password, rest = rest[1], rest[2:]
    for problem in pdf_file_check.problems(path, password):
        fail(problem)
    pw = [f"--password={password}"] if password else []
    upw = ["-upw", password] if password else []
    info = run("pdfinfo", *upw, path).stdout
    if not re.search(r"Optimized: +yes", info) or not re.search(rf"Pages: +{pages}\n", info):
        fail("pdfinfo: " + info)
    with tempfile.TemporaryDirectory() as d:
        run("pdftoppm", *upw, "-r", "8", "-png", path, os.path.join(d, "p"))
        if len(os.listdir(d)) != pages:
            fail(f"pdftoppm rendered {len(os.listdir(d))} pages")
    text = run("pdftotext", *upw, path, "-").stdout
    for word in rest:
        if word not in text:
            fail(f"pdftotext: {word!r} not in {text!r}")
    shown = page_values(run("qpdf", *pw, "--show-linearization", path).stdout)
    if len(shown) != pages:
        fail(f"hint table shows {len(shown)} pages")
    if password is None:
        data = open(path, "rb").read()
        if shown[1:] != layout_values(data, pages):
            fail(f"page hints {shown[1:]} != layout {layout_values(data, pages)}")
        out, shared, info = hint_sizes(path, data, pages)
        if out.returncode != 0 or shared is None or info is None:
            fail("hint stream: " + out.stdout + out.stderr)
        values = dict(line.split(" ", 1) for line in out.stdout.splitlines())
        if int(shared.group(1)) != int(values["page.size"]):
            fail(f"/S {shared.group(1)} != page table size {values['page.size']}")
        info_at = int(values["page.size"]) + int(values["shared.size"])
        if int(info.group(1)) != info_at:
            fail(f"/I {info.group(1)} != {info_at}")
    print("ok")


main()
