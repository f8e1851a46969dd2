"""page-job's file writers and merging against outside readers: djpeg, libtiff's tiffinfo and
tiff2rgba, qpdf, poppler's pdfinfo and pdfimages, the test reader of KVD files, and the
black-box check of every PDF written.
Usage: files_test.py PAGE_JOB KEL_IMAGE TESTDATA_KVD OUT_DIR"""

import json
import os
import re
import shutil
import subprocess
import sys

import numpy as np

import pnm

PAGE_JOB, KEL_IMAGE, TESTDATA_KVD, OUT = sys.argv[1:5]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "kel",
                                "src", "qvextension", "exlibs", "fmtlib", "fmtlib", "testing"))
import pdf_file_check  # noqa: E402
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def path(name):
    return os.path.join(OUT, name)


def run(args, cwd=None, tmpdir=None):
    env = dict(os.environ, TMPDIR=tmpdir) if tmpdir else None
    return subprocess.run(args, capture_output=True, text=True, cwd=cwd, env=env)


def colour_page(w, h):
    y, x = np.mgrid[0:h, 0:w]
    return np.stack([(x * 255) // max(1, w - 1), (y * 255) // max(1, h - 1),
                     ((x + y) * 3) % 256], axis=2)


def gray_page(w, h):
    y, x = np.mgrid[0:h, 0:w]
    return (((x // 4 + y // 3) * 37) % 256)[:, :, None]


def write_file(page, name, params):
    """(exit code, stderr) of a job writing path(name) from the page."""
    src = pnm.write(path(name + ".pnm"), page)
    args = [PAGE_JOB, src, "-", "--param", "writeImage_Path=" + path(name)]
    for p in params:
        args += ["--param", p]
    r = run(args)
    return r.returncode, r.stderr


def tiffinfo(name):
    return run(["tiffinfo", path(name)]).stdout


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def kvd_summary(name):
    """The test reader's summary (objects dumped beside the file), or None when refused."""
    os.makedirs(path(name + ".dump"), exist_ok=True)
    r = run(["/usr/bin/python3", os.path.join(TESTDATA_KVD, "kvd_read.py"), path(name), "--dump",
             path(name + ".dump")])
    return json.loads(r.stdout) if r.returncode == 0 else None


def res(p):
    return ["writeImage_ResolutionX=%d" % p, "writeImage_ResolutionY=%d" % p]


def file_types():
    colour = colour_page(240, 160)
    gray = gray_page(240, 160)
    # Type 0: JFIF with the page's size and density; gray pages stay gray.
    code, err = write_file(colour, "c.jpg", ["writeImage_FileType=0", "writeImage_PixelType=2",
                                             "writeImage_Quality=90"] + res(200))
    info = run(["djpeg", "-verbose", "-outfile", os.devnull, path("c.jpg")]).stderr
    check(code == 0 and "width=240, height=160, components=3" in info and
          "density 200x200" in info and "Component 1: 2hx1v" in info, "JPEG file: " + info + err)
    code, err = write_file(gray, "g.jpg", ["writeImage_FileType=0", "writeImage_PixelType=1",
                                           "writeImage_Quality=90"] + res(300))
    info = run(["djpeg", "-verbose", "-outfile", os.devnull, path("g.jpg")]).stderr
    check(code == 0 and "density 300x300" in info and "components=1" in info,
          "gray JPEG file: " + info + err)
    # Types 2 and 3: old-style JPEG 4:2:2 and JPEG 4:4:4 TIFFs that libtiff decodes.
    for t, compression, sampling in ((2, "Old-style JPEG", "2, 1"), (3, "JPEG", "1, 1")):
        name = "t%d.tif" % t
        code, err = write_file(colour, name, ["writeImage_FileType=%d" % t,
                                              "writeImage_PixelType=2",
                                              "writeImage_Quality=90"] + res(300))
        info = tiffinfo(name)
        check(code == 0 and re.search(r"Compression Scheme: %s\n" % compression, info) and
              ("YCbCr Subsampling: %s" % sampling) in info, "TIFF type %d: %s%s" % (t, info, err))
        out = path(name + ".rgb.tif")
        r = run(["tiff2rgba", "-n", path(name), out])
        decoded = tiff_pixels(out) if r.returncode == 0 else None
        check(decoded is not None and decoded.shape[:2] == (160, 240) and
              psnr(decoded[:, :, :3], colour) > 30, "tiff2rgba of type %d" % t)
    # Type 7: uncompressed at 300 dpi whatever the parameters say.
    code, err = write_file(gray, "u.tif", ["writeImage_FileType=7", "writeImage_PixelType=0"] +
                           res(600))
    info = tiffinfo("u.tif")
    check(code == 0 and "Resolution: 300, 300" in info and "Compression Scheme: None" in info,
          "type 7: " + info + err)
    # Type 4: JPEG for gray and colour pages, CCITT for black and white ones, whose bits are
    # the error diffusion of the page.
    for name, page, pixel, kind in (("c.pdf", colour, 2, "jpeg"), ("g.pdf", gray, 1, "jpeg"),
                                    ("b.pdf", gray, 0, "ccitt")):
        code, err = write_file(page, name, ["writeImage_FileType=4",
                                            "writeImage_PixelType=%d" % pixel,
                                            "writeImage_Quality=80"] + res(300))
        images = run(["pdfimages", "-list", path(name)]).stdout
        check(code == 0 and run(["qpdf", "--check", path(name)]).returncode == 0 and
              kind in images, "PDF %s: %s%s" % (name, images, err))
    run(["pdfimages", "-tiff", path("b.pdf"), path("b-img")])
    pnm.write(path("g-ed.pgm"), gray)
    ed = run([KEL_IMAGE, "errordiffusion", path("g-ed.pgm"), path("g-ed.pbm"), "--kernel", "1"])
    got = subprocess.run(["tifftopnm", path("b-img-000.tif")], capture_output=True).stdout
    want = bits_of(path("g-ed.pbm"))
    check(ed.returncode == 0 and want is not None and bits_of_text(got) == want,
          "PDF black-and-white page equals the error diffusion " + ed.stderr)
    # Type 6: an A4 page has a 103 x 146 thumbnail; black and white pages are MMR-coded;
    # without multi-page through the output-storage form.
    a4 = gray_page(2480, 3508)
    for name, page, pixel, multi in (("a4.kvd", a4, 1, "YES"), ("b.kvd", gray, 0, "NO")):
        code, err = write_file(page, name, ["writeImage_FileType=6",
                                            "writeImage_PixelType=%d" % pixel,
                                            "writeImage_MultiPage=" + multi,
                                            "writeImage_Quality=80"] + res(300))
        s = kvd_summary(name)
        check(code == 0 and s is not None and
              [o["role"] for o in s["objects"]] == ["image", "thumbnail"], "KVD %s %s" % (name, err))
    thumb = thumbnail_size("a4.kvd")
    check(thumb == (103, 146), "A4 thumbnail %r" % (thumb,))
    # Data kind 9 is an MMR-coded page.
    check(page_kind("b.kvd") == 9, "KVD page MMR-coded: %r" % page_kind("b.kvd"))
    # Refusals: the run ends with -50 and the line.
    for params, line in ((["writeImage_FileType=-1"], "writeImage_FileType invalid (-1)"),
                         (["writeImage_FileType=5"], "writeImage_FileType invalid (5)"),
                         (["writeImage_FileType=0", "writeImage_PixelType=0"],
                          "JPEG_FILE: not supported pixel type. 0"),
                         (["writeImage_FileType=4", "writeImage_PixelType=0"],
                          "engine init fail (is null)")):
        page = gray if "writeImage_FileType=4" not in params else colour
        code, err = write_file(page, "refused", params + res(300))
        check(code != 0 and line in err and "error -50" in err, "refused %r: %s" % (params, err))


def tiff_pixels(name):
    r = subprocess.run(["tifftopnm", name], capture_output=True)
    if r.returncode != 0:
        return None
    with open(name + ".ppm", "wb") as f:
        f.write(r.stdout)
    return pnm.read(name + ".ppm")


def bits_of_text(data):
    m = re.match(rb"P4\s+(\d+)\s+(\d+)\s", data)
    if not m:
        return None
    w, h = int(m.group(1)), int(m.group(2))
    row = (w + 7) // 8
    body = data[m.end():m.end() + row * h]
    last = (0xFF << (8 * row - w)) & 0xFF
    return [bytes(body[y * row:(y + 1) * row - 1]) + bytes([body[(y + 1) * row - 1] & last])
            for y in range(h)]


def bits_of(name):
    with open(name, "rb") as f:
        return bits_of_text(f.read())


def thumbnail_size(name):
    dump = path(name + ".dump")
    s = kvd_summary(name)
    if s is None:
        return None
    n = [i for i, o in enumerate(s["objects"]) if o["role"] == "thumbnail"][0]
    bmp = os.path.join(dump, "object-%d.raw" % n)
    bmp = bmp if os.path.exists(bmp) else os.path.join(dump, "object-%d.bin" % n)
    out = subprocess.run(["bmptopnm", bmp], capture_output=True).stdout
    m = re.match(rb"P[56]\s+(\d+)\s+(\d+)", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


def page_kind(name):
    s = kvd_summary(name)
    if s is None:
        return None
    image = [o for o in s["objects"] if o["role"] == "image"][0]
    return image.get("descriptor", {}).get("0")


def merging():
    pages = []
    for n in range(3):
        page = gray_page(120 + 40 * n, 90)
        name = "p%d.tif" % n
        code, err = write_file(page, name, ["writeImage_FileType=7",
                                            "writeImage_MultiPage=NO"])
        check(code == 0, "page TIFF %d: %s" % (n, err))
        pages.append(path(name))

    def merge(out, inputs, params, cwd=None, tmpdir=None):
        args = [PAGE_JOB, "--merge", out] + inputs
        for p in params:
            args += ["--param", p]
        return run(args, cwd=cwd, tmpdir=tmpdir)

    common = ["writeImage_PixelType=1", "writeImage_Quality=80"] + res(300)
    r = merge(path("m.tif"), pages, ["writeImage_FileType=2", "writeImage_MultiPage=YES"] + common)
    widths = re.findall(r"Image Width: (\d+)", tiffinfo("m.tif"))
    check(r.returncode == 0 and widths == ["120", "160", "200"], "TIFF merge %r %s" % (widths,
                                                                                         r.stderr))
    r = merge(path("m.pdf"), pages, ["writeImage_FileType=4"] + common)
    info = run(["pdfinfo", "-f", "1", "-l", "3", path("m.pdf")]).stdout
    sizes = re.findall(r"Page +\d+ size: +([\d.]+)", info)
    check(r.returncode == 0 and "Pages:           3" in info and
          [round(float(w)) for w in sizes] == [29, 38, 48], "PDF merge %r %s" % (sizes, r.stderr))
    r = merge(path("m.kvd"), pages, ["writeImage_FileType=6", "writeImage_MultiPage=YES"] + common)
    s = kvd_summary("m.kvd")
    check(r.returncode == 0 and s is not None and
          [o["role"] for o in s["objects"]] == ["image", "thumbnail"] * 3, "KVD merge " + r.stderr)
    # Refusals: nothing recorded for an empty list; empty strings skipped.
    r = merge(path("e.tif"), [], ["writeImage_FileType=7"])
    check(r.returncode != 0 and "error 0" in r.stderr, "empty list: " + r.stderr)
    r = merge(path("s.tif"), ["", pages[0], ""], ["writeImage_FileType=7",
                                                  "writeImage_MultiPage=YES"])
    check(r.returncode == 0 and len(re.findall("Image Width", tiffinfo("s.tif"))) == 1,
          "empty strings skipped " + r.stderr)
    # A missing middle file leaves the existing output as it was and no part file.
    with open(path("keep.pdf"), "wb") as f:
        f.write(b"the file that stood there")
    r = merge(path("keep.pdf"), [pages[0], path("missing.tif"), pages[2]],
              ["writeImage_FileType=4"] + common)
    with open(path("keep.pdf"), "rb") as f:
        kept = f.read()
    check(r.returncode != 0 and "ERROR inputStorage == nil" in r.stderr and
          "error -50" in r.stderr and kept == b"the file that stood there" and
          not [n for n in os.listdir(OUT) if n.endswith(".part")], "missing middle " + r.stderr)
    with open(pages[1], "rb") as f:
        data = f.read()
    with open(path("short.tif"), "wb") as f:
        f.write(data[:len(data) // 2])
    r = merge(path("short-out.tif"), [pages[0], path("short.tif")],
              ["writeImage_FileType=7", "writeImage_MultiPage=YES"])
    check(r.returncode != 0 and "ERROR kelMgr is_error" in r.stderr and
          not os.path.exists(path("short-out.tif")), "truncated page " + r.stderr)
    # From a read-only current folder the PDF task folder goes to the private folder.
    ro = path("readonly")
    os.makedirs(ro, exist_ok=True)
    os.chmod(ro, 0o555)
    tmp = path("tmp")
    os.makedirs(tmp)
    r = merge(path("ro.pdf"), pages, ["writeImage_FileType=4"] + common, cwd=ro, tmpdir=tmp)
    os.chmod(ro, 0o755)
    left = [os.path.join(d, n) for d, dirs, files in os.walk(tmp) for n in dirs + files]
    check(r.returncode == 0 and os.listdir(ro) == [] and
          left == [os.path.join(tmp, "mfp-%d" % os.getuid())] and
          run(["qpdf", "--check", path("ro.pdf")]).returncode == 0,
          "read-only folder %r %s" % (left, r.stderr))
    # A private folder others can read is no private folder: no PDF, never a shared folder.
    shared = path("shared")
    os.makedirs(os.path.join(shared, "mfp-%d" % os.getuid()), mode=0o755)
    os.chmod(os.path.join(shared, "mfp-%d" % os.getuid()), 0o755)
    r = merge(path("shared.pdf"), pages, ["writeImage_FileType=4"] + common, tmpdir=shared)
    check(r.returncode != 0 and "no private temporary folder" in r.stderr and
          "error -50" in r.stderr and not os.path.exists(path("shared.pdf")),
          "without a private folder " + r.stderr)


def black_box():
    big = colour_page(2480, 3508)
    params = ["writeImage_PixelType=2", "writeImage_Quality=75"] + res(300)
    code, err = write_file(big, "big.pdf", ["writeImage_FileType=4"] + params)
    images = run(["pdfimages", "-list", path("big.pdf")]).stdout
    check(code == 0 and run(["qpdf", "--check", path("big.pdf")]).returncode == 0 and
          images.count("jpeg") == 1, "A4 PDF " + images + err)
    code, err = write_file(big, "big.tif", ["writeImage_FileType=3"] + params)
    check(code == 0 and "Compression Scheme: JPEG" in tiffinfo("big.tif"), "A4 TIFF " + err)


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    file_types()
    merging()
    black_box()
    # Every PDF the job wrote, as strict outside readers meet it (keep.pdf is the stand-in
    # file a failed merge must leave as it was).
    for name in sorted(n for n in os.listdir(OUT) if n.endswith(".pdf") and n != "keep.pdf"):
        for problem in pdf_file_check.problems(path(name)):
            check(False, "%s: %s" % (name, problem))
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
