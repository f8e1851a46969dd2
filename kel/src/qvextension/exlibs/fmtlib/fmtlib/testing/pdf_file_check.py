"""Black-box check of a written PDF file, as strict outside readers meet it: the last non-blank
line is "%%EOF", qpdf --check is clean (and --check-linearization for a linearized file), pypdf
opens the file in strict mode and reads every page, and every word pdftotext finds lies inside
its page. A file whose XMP packet claims PDF/A-1b keeps the rules pdfa_check.py judges.

usage: pdf_file_check.py [--password P] [--words-anywhere] FILE...

--words-anywhere: the file's OCR words were placed off the page on purpose; their boxes are not
judged. As a module: problems(path, password=None, words_inside=True) gives the list of
failures of one file.
Prints "ok" or every failure and exits 1.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdfa_check  # noqa: E402

# pdftotext's boxes take the font's own ascent and descent, which may pass the OCR box by a
# fraction of a point; a baseline off the page passes the edge by the whole descent.
EDGE_SLACK = 1.0


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, errors="replace")


def last_line_problem(data):
    lines = [line for line in data.splitlines() if line.strip()]
    if not lines or lines[-1].strip() != b"%%EOF":
        return f"last line is {lines[-1][:40] if lines else b''!r}, not %%EOF"
    return None


def qpdf_problems(path, password, linearized):
    pw = [f"--password={password}"] if password else []
    checks = [("--check",)] + ([("--check-linearization",)] if linearized else [])
    found = []
    for args in checks:
        result = run("qpdf", *pw, *args, path)
        said = result.stdout + result.stderr
        if result.returncode != 0 or "WARNING" in said:
            found.append(f"qpdf {args[0]} exits {result.returncode}: {said.strip()[:2000]}")
    return found


def pypdf_problem(path, password):
    import logging

    import pypdf

    # pypdf logs what it repairs silently, such as a linearized file's first-page table that
    # starts past object 0; strict mode raises on every real fault.
    logging.getLogger("pypdf").setLevel(logging.ERROR)

    try:
        reader = pypdf.PdfReader(path, strict=True)
        if reader.is_encrypted:
            reader.decrypt(password or "")
        # Every page's dictionary, resources and decoded content streams.
        for page in reader.pages:
            page.mediabox
            page.get("/Resources")
            contents = page.get("/Contents")
            contents = contents.get_object() if contents is not None else []
            for stream in contents if isinstance(contents, list) else [contents]:
                stream.get_object().get_data()
    except Exception as e:  # any refusal of the strict reader is the finding
        return f"pypdf strict: {type(e).__name__}: {e}"
    return None


def word_box_problems(path, password):
    upw = ["-upw", password] if password else []
    html = run("pdftotext", *upw, "-bbox", path, "-").stdout
    found = []
    for number, page in enumerate(re.split(r"<page ", html)[1:], 1):
        size = re.match(r'width="([\d.]+)" height="([\d.]+)"', page)
        width, height = float(size.group(1)), float(size.group(2))
        for box in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" '
                               r'yMax="([-\d.]+)">([^<]*)</word>', page):
            x0, y0, x1, y1 = (float(v) for v in box.groups()[:4])
            if (x0 < -EDGE_SLACK or y0 < -EDGE_SLACK or x1 > width + EDGE_SLACK or
                    y1 > height + EDGE_SLACK):
                found.append(f"page {number}: word {box.group(5)!r} at ({x0} {y0} {x1} {y1}) "
                             f"leaves the {width}x{height} page")
    return found


def problems(path, password=None, words_inside=True):
    with open(path, "rb") as f:
        data = f.read()
    found = [last_line_problem(data), pypdf_problem(path, password)]
    linearized = re.search(rb"/Linearized\s", data[:2048]) is not None
    found += qpdf_problems(path, password, linearized)
    if words_inside:
        found += word_box_problems(path, password)
    if not any(found):
        found += [f"PDF/A-1b: {p}" for p in pdfa_check.problems(path, password)]
    return [p for p in found if p]


def main():
    args = sys.argv[1:]
    password = None
    if args[:1] == ["--password"]:
        password, args = args[1], args[2:]
    words_inside = args[:1] != ["--words-anywhere"]
    args = args[0 if words_inside else 1:]
    found = [f"{path}: {p}" for path in args for p in problems(path, password, words_inside)]
    print("\n".join(found) if found else "ok")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
