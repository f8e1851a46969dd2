#!/usr/bin/python3
"""image-file writes every type for 1-bit, gray and RGB pages; the files are read back by
programs outside the project (netpbm, libtiff's tools, libjpeg-turbo's djpeg, Pillow)."""
import math
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

TOOL = sys.argv[1]
W, H = 50, 25  # whole points at 300 dpi; 1-bit rows end in padding bits
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def pnm(kind, w, h):
    """A fixture page: kind 4 (PBM), 5 (PGM) or 6 (PPM)."""
    if kind == 4:
        stride = (w + 7) // 8
        rows = bytearray()
        for y in range(h):
            bits = [((x * 3 + y) % 5) < 2 for x in range(w)]
            row = bytearray(stride)
            for x, b in enumerate(bits):
                if b:
                    row[x // 8] |= 0x80 >> (x % 8)
            rows += row
        return b"P4\n%d %d\n" % (w, h) + bytes(rows)
    channels = 1 if kind == 5 else 3
    data = bytes((x * 2 + y * 2 + c * 50) & 255
                 for y in range(h) for x in range(w) for c in range(channels))
    return b"P%d\n%d %d\n255\n" % (kind, w, h) + data


def samples(data):
    """Width, height and 0..255 samples of a binary PNM (PBM's set bit is black)."""
    m = re.match(rb"P([456])\s+(\d+)\s+(\d+)\s+(?:(\d+)\s)?", data)
    kind, w, h = int(m.group(1)), int(m.group(2)), int(m.group(3))
    if kind == 4:
        body = data[len(re.match(rb"P4\s+\d+\s+\d+\s", data).group(0)):]
        stride = (w + 7) // 8
        return w, h, [0 if body[y * stride + x // 8] & (0x80 >> (x % 8)) else 255
                      for y in range(h) for x in range(w)]
    return w, h, list(data[m.end():])


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def psnr(a, b):
    mse = sum((p - q) ** 2 for p, q in zip(a, b)) / len(a)
    return 99.0 if mse == 0 else 10 * math.log10(255 ** 2 / mse)


def check_pdf(out, kind, want, tmp, name):
    check(run(["qpdf", "--check", out]).returncode == 0, f"pdf {name}: qpdf --check")
    listing = run(["pdfimages", "-list", out]).stdout.decode().splitlines()[2:]
    colour, bpc, coding = {4: ("gray", "1", "ccitt"), 5: ("gray", "8", "jpeg"),
                           6: ("rgb", "8", "jpeg")}[kind]
    fields = listing[0].split() if len(listing) == 1 else []
    check(fields[3:5] == [str(W), str(H)] and fields[5] == colour and fields[7] == bpc and
          fields[8] == coding and fields[12:14] == ["300", "300"],
          f"pdf {name}: pdfimages {listing}")
    check("Page rot:        90" in run(["pdfinfo", out]).stdout.decode(), f"pdf {name}: /Rotate")
    if kind == 4:
        # Poppler smooths a 1-bit image as it renders it: the bits it decodes must be exact.
        extracted = os.path.join(tmp, name + "-image")
        run(["pdfimages", out, extracted])
        got = list(Image.open(extracted + "-000.pbm").convert("L").tobytes())
        check(got == want, f"pdf {name}: the 1-bit image differs")
        return
    render = os.path.join(tmp, name + "-render")
    run(["pdftoppm", "-r", "300", "-singlefile"] + (["-gray"] if kind == 5 else []) +
        [out, render])
    img = Image.open(render + (".pgm" if kind == 5 else ".ppm")).rotate(90, expand=True)
    got = list(img.tobytes())
    check(img.size == (W, H), f"pdf {name}: rendered size {img.size}")
    check(psnr(got, want) >= 28, f"pdf {name}: PSNR {psnr(got, want):.1f}")


with tempfile.TemporaryDirectory() as tmp:
    env = dict(os.environ, TMPDIR=tmp)
    for kind, name in ((4, "bw"), (5, "gray"), (6, "rgb")):
        src = os.path.join(tmp, name + ".pnm")
        with open(src, "wb") as f:
            f.write(pnm(kind, W, H))
        _, _, want = samples(open(src, "rb").read())
        for uti, ext in (("public.png", "png"), ("com.microsoft.bmp", "bmp"),
                         ("public.tiff", "tif"), ("public.jpeg", "jpg"), ("com.adobe.pdf", "pdf")):
            out = os.path.join(tmp, f"{name}.{ext}")
            r = run([TOOL, "--type", uti, "--dpi", "300", "--orientation", "6", src, out],
                    env=env, timeout=60)
            check(r.returncode == 0, f"{uti} {name}: exit {r.returncode} {r.stderr[-300:]}")
            if r.returncode != 0:
                continue
            if ext in ("png", "bmp"):
                decoded = run([ext + "topnm", out]).stdout
                w, h, got = samples(decoded)
                check((w, h) == (W, H) and got == want, f"{uti} {name}: pixels differ")
                dpi = Image.open(out).info.get("dpi")
                check(dpi is not None and [round(v) for v in dpi] == [300, 300],
                      f"{uti} {name}: dpi {dpi}")
            elif ext == "tif":
                info = run(["tiffinfo", out]).stdout.decode()
                photometric = "RGB color" if kind == 6 else "min-is-black"
                for want_line in (f"Image Width: {W} Image Length: {H}",
                                  "Resolution: 300, 300 pixels/inch",
                                  f"Photometric Interpretation: {photometric}",
                                  "Orientation: row 0 rhs, col 0 top",
                                  "Compression Scheme: None"):
                    check(want_line in info, f"{uti} {name}: no '{want_line}' in {info}")
                ref = os.path.join(tmp, name + "-ref.tif")
                pnmtotiff = ["pnmtotiff", "-none"] + (["-minisblack"] if kind == 4 else [])
                with open(ref, "wb") as f:
                    subprocess.run(pnmtotiff + [src], stdout=f, check=True)
                r = run(["tiffcmp", "-t", out, ref])
                check(r.returncode == 0, f"{uti} {name}: tiffcmp {r.stdout[:300]}")
            elif ext == "pdf":
                check_pdf(out, kind, want, tmp, name)
            else:
                verbose = run(["djpeg", "-verbose", "-outfile", os.devnull, out]).stderr.decode()
                check(f"width={W}, height={H}" in verbose, f"{uti} {name}: size in {verbose}")
                check("density 300x300  1" in verbose, f"{uti} {name}: density in {verbose}")
                img = Image.open(out)
                got = list(img.tobytes())
                if kind == 6:
                    check(img.mode == "RGB", f"{uti} {name}: mode {img.mode}")
                # Against libjpeg-turbo at the same quality and sampling (1-bit pages as gray).
                gray = os.path.join(tmp, name + "-8bit.pgm")
                Image.open(src).convert("L" if kind != 6 else "RGB").save(gray)
                ref = run(["cjpeg", "-quality", "75", "-sample", "2x1", gray]).stdout
                ref_path = os.path.join(tmp, name + "-ref.jpg")
                with open(ref_path, "wb") as f:
                    f.write(ref)
                reference = psnr(list(Image.open(ref_path).tobytes()), want)
                value = psnr(got, want)
                check(len(got) == len(want) and value >= reference - 1.0,
                      f"{uti} {name}: PSNR {value:.1f}, libjpeg-turbo {reference:.1f}")

    # Black box: a 640 x 480 page at 300 dpi.
    big = os.path.join(tmp, "page.ppm")
    with open(big, "wb") as f:
        f.write(pnm(6, 640, 480))
    out = os.path.join(tmp, "page.png")
    check(run([TOOL, "--type", "public.png", "--dpi", "300", big, out], env=env).returncode == 0,
          "black box png")
    check(run(["pngtopnm", out]).stdout == open(big, "rb").read(), "black box png pixels")

    out = os.path.join(tmp, "page.pdf")
    check(run([TOOL, "--type", "com.adobe.pdf", "--dpi", "300", big, out], env=env).returncode
          == 0 and run(["qpdf", "--check", out]).returncode == 0, "black box pdf")
    listing = run(["pdfimages", "-list", out]).stdout.decode().splitlines()[2:]
    check(len(listing) == 1 and listing[0].split()[3:8] == ["640", "480", "rgb", "3", "8"] and
          listing[0].split()[12:14] == ["300", "300"], f"black box pdf: {listing}")

    # A BMP through the spool file: the private folder holds nothing afterwards.
    out = os.path.join(tmp, "spool.bmp")
    r = run([TOOL, "--type", "com.microsoft.bmp", "--dpi", "200", "--appkit", "1895", big, out],
            env=env)
    check(r.returncode == 0 and samples(run(["bmptopnm", out]).stdout)[2] ==
          samples(open(big, "rb").read())[2], "spooled bmp")
    private = [d for d in os.listdir(tmp) if d.startswith("mfp-")]
    check(all(not os.listdir(os.path.join(tmp, d)) for d in private), "spool file left behind")

    # A type without a writer: an error and no file.
    out = os.path.join(tmp, "page.gif")
    r = run([TOOL, "--type", "com.compuserve.gif", "--dpi", "300", big, out], env=env)
    check(r.returncode == 1 and not os.path.exists(out), "unknown type")

sys.exit(1 if failures else 0)
