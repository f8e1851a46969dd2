"""kel-doc pdf against outside tools: qpdf, poppler's pdfimages, pdftoppm and pdfinfo, djpeg.

usage: pdf_test.py KEL_DOC OUT_DIR CHECKER_DIR (the folder of pdf_file_check.py)
"""
import glob
import json
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

KEL_DOC, OUT, CHECKER_DIR = sys.argv[1:4]
failures = []
checks = 0
W, H = 400, 300


def check(cond, what):
    global checks
    checks += 1
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def path(name):
    return os.path.join(OUT, name)


def make_inputs():
    y, x = np.mgrid[0:H, 0:W]
    black = (x // 20 + y // 20) % 2 == 0
    Image.fromarray(np.where(black, 0, 255).astype(np.uint8)).convert("1").save(path("p.pbm"))
    gray = ((x * 255) // W).astype(np.uint8)
    Image.fromarray(gray).save(path("g.jpg"), quality=90)
    rgb = np.dstack([gray, ((y * 255) // H).astype(np.uint8), 255 - gray]).astype(np.uint8)
    Image.fromarray(rgb).save(path("c.jpg"), quality=90)
    Image.fromarray(rgb).save(path("c.ppm"))
    Image.fromarray(gray).save(path("g.pgm"))
    flat = np.dstack([(x // 100 * 80), (y // 100 * 80), np.full((H, W), 40)]).astype(np.uint8)
    Image.fromarray(flat).save(path("i.ppm"))
    return black, flat


def interior(source):
    """Pixels whose 3 x 3 neighbourhood is one value: poppler blends across colour edges."""
    s = source.reshape(source.shape[0], source.shape[1], -1).astype(np.int32)
    key = s[..., 0] * 65536 + (s[..., 1] * 256 if s.shape[2] > 1 else 0) + (s[..., -1] if s.shape[2] > 2 else 0)
    p = np.pad(key, 1, mode="edge")
    same = np.ones(key.shape, bool)
    for dy in (0, 1, 2):
        for dx in (0, 1, 2):
            same &= p[dy:dy + key.shape[0], dx:dx + key.shape[1]] == key
    return same


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def render(pdf, page, gray):
    prefix = path("render")
    for old in glob.glob(prefix + "*"):
        os.remove(old)
    mode = ["-gray"] if gray else []
    run(["pdftoppm", "-r", "300", "-f", str(page), "-l", str(page), *mode, pdf, prefix])
    found = glob.glob(prefix + "*")
    return np.asarray(Image.open(found[0])) if found else None


def djpeg(name):
    out = path(name + ".pnm")
    run(["djpeg", "-outfile", out, path(name)])
    return np.asarray(Image.open(out))


def image_list(pdf):
    rows = run(["pdfimages", "-list", pdf]).stdout.splitlines()[2:]
    return [r.split() for r in rows]


def plain_file(black, flat):
    pdf = path("doc.pdf")
    r = run([KEL_DOC, "pdf", "-o", pdf, "--creator", "kel-doc test", "--attr", "%Title=Pages",
             "--attr", "%Subject=Scan", "--attr", "%Keywords=a b", "--attr", "%Author=Tester",
             "--attr", "Station=Desk 4", "--attr", "Batch=17",
             path("p.pbm"), path("g.jpg"), path("c.jpg"), "indexed:" + path("i.ppm")])
    check(r.returncode == 0, "plain file written: " + r.stderr)
    check(run(["qpdf", "--check", pdf]).returncode == 0, "qpdf --check of the plain file")
    images = image_list(pdf)
    # page num type width height color comp bpc enc
    got = [(i[0], i[3], i[4], i[5], i[6], i[7], i[8]) for i in images]
    want = [("1", "400", "300", "gray", "1", "1", "ccitt"), ("2", "400", "300", "gray", "1", "8", "jpeg"),
            ("3", "400", "300", "rgb", "3", "8", "jpeg"), ("4", "400", "300", "index", "1", "8", "image")]
    check(got == want, "pdfimages -list: %s" % got)
    extracted = path("x")
    run(["pdfimages", "-all", pdf, extracted])
    for page, name in ((1, "g.jpg"), (2, "c.jpg")):
        with open(path(name), "rb") as f, open(extracted + "-%03d.jpg" % page, "rb") as g:
            check(f.read() == g.read(), "JPEG stream of %s byte-identical" % name)
    run(["pdfimages", "-png", "-f", "1", "-l", "1", pdf, path("bilevel")])
    decoded = np.asarray(Image.open(path("bilevel-000.png")))
    check(np.array_equal(decoded, ~black), "bilevel image decoded exactly")
    bilevel = render(pdf, 1, True)
    inside = interior(black)
    check(bilevel is not None and np.array_equal((bilevel < 128)[inside], black[inside]),
          "bilevel page rendered exactly")
    for page, name, gray in ((2, "g.jpg", True), (3, "c.jpg", False)):
        shown = render(pdf, page, gray)
        check(shown is not None and psnr(shown, djpeg(name)) > 40, "JPEG page %d as djpeg" % page)
    shown = render(pdf, 4, False)
    check(shown is not None and np.array_equal(shown[interior(flat)], flat[interior(flat)]),
          "indexed page rendered exactly")
    info = run(["pdfinfo", pdf]).stdout
    for line in ("Creator:         kel-doc test", "Title:           Pages", "Subject:         Scan",
                 "Keywords:        a b", "Author:          Tester"):
        check(line in info, "pdfinfo shows " + line)
    doc = json.loads(run(["qpdf", "--json", pdf]).stdout)
    trailer = doc.get("qpdf", [{}, {}])[1].get("trailer", {}).get("value", {})
    text = json.dumps(doc)
    check("/Station" in text and "/Batch" in text, "custom entries in the information dictionary")
    check(trailer.get("/Info") is not None, "trailer names the information dictionary")


def black_box(flat):
    doc, lin = path("bb.pdf"), path("lin.pdf")
    pages = [path("p.pbm"), path("g.jpg"), path("c.jpg")]
    check(run([KEL_DOC, "pdf", "-o", doc, *pages]).returncode == 0, "kel-doc pdf")
    check(run(["qpdf", "--check", doc]).returncode == 0, "qpdf --check doc.pdf")
    check("Pages:           3" in run(["pdfinfo", doc]).stdout, "pdfinfo Pages: 3")
    kinds = [(i[5], i[8]) for i in image_list(doc)]
    check(kinds == [("gray", "ccitt"), ("gray", "jpeg"), ("rgb", "jpeg")], "kinds %s" % kinds)
    check(run([KEL_DOC, "pdf", "--linearized", "-o", lin, *pages]).returncode == 0,
          "kel-doc pdf --linearized")
    check(run(["qpdf", "--check-linearization", lin]).returncode == 0, "linearization of lin.pdf")
    check("Optimized:       yes" in run(["pdfinfo", lin]).stdout, "pdfinfo Optimized: yes")
    # Raw pages through the write operation: PGM as gray JPEG, PPM as colour JPEG.
    raw = path("raw.pdf")
    check(run([KEL_DOC, "pdf", "-o", raw, path("g.pgm"), path("c.ppm")]).returncode == 0, "raw pages")
    check([(i[5], i[8]) for i in image_list(raw)] == [("gray", "jpeg"), ("rgb", "jpeg")],
          "raw pages coded as JPEG")
    # A palette page through the linearized writer goes as the colours it selects.
    indexed = path("lin-indexed.pdf")
    r = run([KEL_DOC, "pdf", "--linearized", "-o", indexed, path("p.pbm"), "indexed:" + path("i.ppm")])
    check(r.returncode == 0, "palette page linearized: " + r.stderr)
    shown = render(indexed, 2, False)
    check(shown is not None and psnr(shown, flat) > 35, "linearized palette page as its colours")
    check(not glob.glob(os.path.join(OUT, "pdf-*")), "no task folder left")


def failures_leave_no_file():
    # A storage that cannot start: the linearized writer takes only the standard names.
    out = path("unstarted.pdf")
    r = run([KEL_DOC, "pdf", "--linearized", "--attr", "Station=Desk 4", "-o", out, path("g.jpg")])
    check(r.returncode == 1 and not os.path.exists(out), "no file when the storage cannot start")
    # A page the writer refuses after a page it took: the reason is the page's.
    out = path("refused.pdf")
    open(path("empty.pgm"), "wb").close()
    r = run([KEL_DOC, "pdf", "-o", out, path("g.jpg"), path("empty.pgm")])
    reason = r.stderr.rsplit("not written: ", 1)[-1].strip()
    check(r.returncode == 1 and not os.path.exists(out), "no file after a refused page")
    check("empty.pgm" in reason, "the refused page named as the reason: %r" % r.stderr)


def every_file_passes_the_black_box():
    sys.path.insert(0, CHECKER_DIR)
    import pdf_file_check
    for pdf in sorted(glob.glob(path("*.pdf"))):
        for problem in pdf_file_check.problems(pdf):
            check(False, "%s: %s" % (os.path.basename(pdf), problem))


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    os.chdir(OUT)
    black, flat = make_inputs()
    plain_file(black, flat)
    black_box(flat)
    failures_leave_no_file()
    every_file_passes_the_black_box()
    print("%d passed, %d failed" % (checks - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
