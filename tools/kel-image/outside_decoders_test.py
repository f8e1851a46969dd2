"""The codec tools beside the decoders outside the project: files made at test time by Debian's
tools (cjpeg, djpeg, tiffcp, tiff2rgba, pnmtotiff, tifftopnm, ImageMagick, poppler) and by
hand where no tool writes them, decoded by ours and by the outside decoder, equal within each
row's tolerance; broken files refused with no output, headers that declare more than their data
holds refused quickly in 1 GiB. A row whose outside tool is missing is
skipped with its reason (exit 77 when nothing failed), and fails under CI=true.
Usage: outside_decoders_test.py KEL_IMAGE KEL_TIFF KEL_DOC JBIG2_CLI OUT_DIR"""

import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import zlib

import numpy
from PIL import Image

KEL_IMAGE, KEL_TIFF, KEL_DOC, JBIG2_CLI, OUT = sys.argv[1:6]


def path(name):
    return os.path.join(OUT, name)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def samples(file_name):
    return numpy.asarray(Image.open(file_name)).astype(int)


def pnm_raster(data):
    """The samples after a binary PNM header (P4, P5 or P6)."""
    fields, at = [], 2
    wanted = 2 if data[:2] == b"P4" else 3
    while len(fields) < wanted:
        match = re.compile(rb"\s*(#[^\n]*\n\s*)*(\d+)").match(data, at)
        fields.append(int(match.group(2)))
        at = match.end()
    return data[at + 1:]


# T.6 codes of the runs the hand-made strips use.
WHITE = {0: "00110101", 2: "0111", 5: "1100", 10: "00111", 20: "0001000"}
BLACK = {0: "0000110111", 2: "11", 3: "10", 4: "011", 5: "0011"}
V0, HORIZONTAL, PASS = "1", "001", "0001"


def horizontal(white, black):
    return HORIZONTAL + WHITE[white] + BLACK[black]


# Rows coded with empty runs, as some scanners write them; each next row codes against them.
EMPTY_RUN_STRIPS = {
    "pair_at_line_start": [horizontal(0, 0), horizontal(10, 5), V0,
                           PASS, horizontal(20, 4), V0, V0, V0, V0],
    "black_run_in_line": [horizontal(5, 3), horizontal(2, 0), V0,
                          V0, V0, V0, V0, V0, V0, V0, V0],
    "white_run_in_line": [horizontal(5, 3), horizontal(0, 2), V0, V0, V0, V0, V0, V0, V0],
}
STRIP_WIDTH, STRIP_HEIGHT = 64, 3


def strip_bytes(codes):
    bits = "".join(codes) + "000000000001" * 2  # EOFB
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def g4_tiff(strip, width, height):
    """A little-endian one-strip G4 TIFF around the strip."""
    tags = [(256, 4, width), (257, 4, height), (258, 3, 1), (259, 3, 4), (262, 3, 0),
            (273, 4, 8), (277, 3, 1), (278, 4, height), (279, 4, len(strip))]
    ifd_at = 8 + len(strip) + len(strip) % 2
    head = b"II*\0" + struct.pack("<I", ifd_at) + strip + b"\0" * (len(strip) % 2)
    ifd = struct.pack("<H", len(tags))
    for tag, kind, value in tags:
        ifd += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3
                                                    else struct.pack("<I", value))
    return head + ifd + struct.pack("<I", 0)


def mmr_empty_runs():
    failures = []
    for name, codes in EMPTY_RUN_STRIPS.items():
        strip = strip_bytes(codes)
        tiff, raw = path("mmr_%s.tif" % name), path("mmr_%s.g4" % name)
        open(tiff, "wb").write(g4_tiff(strip, STRIP_WIDTH, STRIP_HEIGHT))
        open(raw, "wb").write(strip)
        theirs = run(["tifftopnm", tiff])
        if theirs.returncode != 0:
            failures.append("%s: tifftopnm refused it: %s" % (name, theirs.stderr))
            continue
        want = pnm_raster(theirs.stdout)
        ours = path("mmr_%s.pbm" % name)
        decoded = run([KEL_IMAGE, "ccitt-decode", raw, ours, "--mmr", "--width",
                       str(STRIP_WIDTH), "--height", str(STRIP_HEIGHT)])
        if decoded.returncode != 0 or pnm_raster(open(ours, "rb").read()) != want:
            failures.append("%s: kel-image ccitt-decode --mmr differs from tifftopnm %s" %
                            (name, decoded.stderr))
        jbig2 = run([JBIG2_CLI, "mmr", tiff])
        if jbig2.returncode != 0 or pnm_raster(jbig2.stdout) != want:
            failures.append("%s: jbig2-cli mmr differs from tifftopnm %s" % (name, jbig2.stderr))
    return failures


def two_level_pgm(name, maxval):
    """A PGM of maxval's two extremes in blocks, and what it shows at 255."""
    y, x = numpy.mgrid[0:48, 0:64]
    dark = (x // 8 + y // 8) % 2 == 0
    levels = numpy.where(dark, 0, maxval).astype(numpy.uint8)
    file_name = path(name)
    open(file_name, "wb").write(b"P5\n64 48\n%d\n" % maxval + levels.tobytes())
    return file_name, numpy.where(dark, 0, 255)


def pnm_maxval():
    failures = []
    for maxval in (1, 15):
        pgm, want = two_level_pgm("maxval_%d.pgm" % maxval, maxval)
        jpg, tif = path("maxval_%d.jpg" % maxval), path("maxval_%d.tif" % maxval)
        written = run([KEL_IMAGE, "jfif-write", pgm, jpg, "--dpi", "300"])
        shown = run(["djpeg", "-pnm", jpg]) if written.returncode == 0 else written
        if shown.returncode != 0:
            failures.append("maxval %d: jfif-write or djpeg failed %s" % (maxval, shown.stderr))
        else:
            got = numpy.frombuffer(pnm_raster(shown.stdout), numpy.uint8).reshape(48, 64)
            worst = int(abs(got.astype(int) - want).max())
            if worst > 16:
                failures.append("maxval %d: the JPEG page is %d from the PGM" % (maxval, worst))
        written = run([KEL_TIFF, "write", tif, pgm, "--compression", "none"])
        shown = run(["tifftopnm", tif]) if written.returncode == 0 else written
        if shown.returncode != 0 or pnm_raster(shown.stdout) != want.astype(
                numpy.uint8).tobytes():
            failures.append("maxval %d: the TIFF page is not the PGM's %s" %
                            (maxval, shown.stderr))
    above = path("maxval_above.pgm")
    open(above, "wb").write(b"P5\n2 1\n1\n\x00\x02")
    if os.path.exists(path("maxval_above.jpg")):
        os.remove(path("maxval_above.jpg"))
    refused = run([KEL_IMAGE, "jfif-write", above, path("maxval_above.jpg"), "--dpi", "300"])
    if refused.returncode == 0 or os.path.exists(path("maxval_above.jpg")):
        failures.append("a sample above maxval is taken")
    return failures


def jpeg_density():
    """A 150 dpi JPEG page keeps its size on the PDF page, as poppler reads it."""
    source = path("density.ppm")
    Image.new("RGB", (300, 150), (200, 40, 90)).save(source)
    failures = []
    for dpi, points in ((150, "144 x 72 pts"), (300, "72 x 36 pts")):
        jpg, pdf = path("density_%d.jpg" % dpi), path("density_%d.pdf" % dpi)
        subprocess.run(["convert", source, "-units", "PixelsPerInch", "-density", str(dpi),
                        jpg], check=True)
        made = run([KEL_DOC, "pdf", "-o", pdf, jpg], text=True)
        info = run(["pdfinfo", pdf], text=True) if made.returncode == 0 else made
        if points not in info.stdout:
            failures.append("%d dpi JPEG: page %r, not %s %s" % (
                dpi, re.findall(r"Page size:.*", info.stdout), points, info.stderr))
    return failures


def write_case(file_name, data, output):
    """Writes a case's input and takes away the output an earlier run left."""
    open(file_name, "wb").write(data)
    if os.path.exists(output):
        os.remove(output)


def broken_jpegs():
    """Frame headers djpeg refuses are refused by ours too, and nothing is written."""
    source = path("broken.ppm")
    Image.new("RGB", (32, 16), (10, 200, 30)).save(source)
    good = run(["cjpeg", "-sample", "2x2", source]).stdout
    sof = good.index(b"\xff\xc0")
    length = good[sof + 2] << 8 | good[sof + 3]
    frame = good[sof:sof + 2 + length]

    def patched(at, value):
        data = bytearray(good)
        data[sof + at] = value
        return bytes(data)
    cases = {
        "sampling_factor_15": patched(11, 0xF2),
        "quantisation_table_7": patched(12, 7),
        "two_frame_headers": good[:sof] + frame + good[sof:],
    }
    failures = []
    for name, data in cases.items():
        jpg, ours = path("broken_%s.jpg" % name), path("broken_%s.pnm" % name)
        write_case(jpg, data, ours)
        if run(["djpeg", jpg]).returncode == 0:
            failures.append("%s: djpeg reads it, so it is no broken file" % name)
        decoded = run([KEL_IMAGE, "qvjpeg-decode", jpg, ours])
        if decoded.returncode == 0 or os.path.exists(ours):
            failures.append("%s: qvjpeg-decode exit %d, output %s" % (
                name, decoded.returncode, os.path.exists(ours)))
    return failures + more_scans_than_the_frame_has(good)


def more_scans_than_the_frame_has(good):
    """5,000 scans after the one scan of a baseline frame, which djpeg refuses: the first
    scan's rows, flagged with a warning."""
    scan, end = good.index(b"\xff\xda"), len(good) - 2
    broken = path("broken_scans_5000.jpg")
    open(broken, "wb").write(good[:end] + good[scan:end] * 5000 + good[end:])
    open(path("sound_scan.jpg"), "wb").write(good)
    failures = []
    if run(["djpeg", broken]).returncode == 0:
        failures.append("scans_5000: djpeg reads it, so it is no broken file")
    for command, warning in (("jfif-read", b"status 0x4"), ("qvjpeg-decode", b"warning")):
        sound = run([KEL_IMAGE, command, path("sound_scan.jpg"), path("sound_scan.pnm")])
        done = bounded([KEL_IMAGE, command, broken, path("broken_scans_5000.pnm")])
        if done is None or done.returncode != 0 or sound.returncode != 0:
            failures.append("scans_5000: %s %s" % (command, done and done.stderr))
        elif warning not in done.stderr:
            failures.append("scans_5000: %s gives no warning" % command)
        elif open(path("broken_scans_5000.pnm"), "rb").read() != open(
                path("sound_scan.pnm"), "rb").read():
            failures.append("scans_5000: %s rows differ from the first scan's" % command)
    return failures


def baseline_tiff(width, height, strips, compression=1, spp=1, rows=None, counts=None,
                  planar=1):
    """A little-endian 8-bit TIFF of the strips (min-is-black, or RGB for 3 samples), with any
    field set as given, however wrong."""
    rows = height if rows is None else rows
    counts = [len(strip) for strip in strips] if counts is None else counts
    offsets, at = [], 8
    for strip in strips:
        offsets.append(at)
        at += len(strip)
    at += at % 2
    body = b"".join(strips)
    head = b"II*\0" + struct.pack("<I", at) + body + b"\0" * (at - 8 - len(body))
    tags = [(256, 4, [width]), (257, 4, [height]), (258, 3, [8] * max(1, min(spp, 4))),
            (259, 3, [compression]), (262, 3, [2 if spp == 3 else 1]), (273, 4, offsets),
            (277, 3, [spp]), (278, 4, [rows]), (279, 4, counts), (282, 5, [300, 1]),
            (283, 5, [300, 1]), (284, 3, [planar])]
    beyond = at + 2 + 12 * len(tags) + 4
    ifd, values = struct.pack("<H", len(tags)), b""
    for tag, kind, items in tags:
        raw = b"".join(struct.pack("<H" if kind == 3 else "<I", v) for v in items)
        count = len(items) // 2 if kind == 5 else len(items)
        if len(raw) <= 4:
            ifd += struct.pack("<HHI", tag, kind, count) + raw.ljust(4, b"\0")
        else:
            ifd += struct.pack("<HHII", tag, kind, count, beyond + len(values))
            values += raw
    return head + ifd + struct.pack("<I", 0) + values


def jpeg_with_frame(progressive, width, height):
    """A cjpeg file whose frame header is made to declare width x height."""
    source = path("frame.ppm")
    Image.new("RGB", (32, 16), (10, 200, 30)).save(source)
    data = bytearray(run(["cjpeg", "-sample", "2x2"] + (["-progressive"] if progressive else []) +
                         [source]).stdout)
    sof = data.index(b"\xff\xc2" if progressive else b"\xff\xc0")
    data[sof + 5:sof + 9] = struct.pack(">HH", height, width)
    return bytes(data)


def sanitized(tool):
    return b"libasan" in run(["ldd", tool]).stdout


MEMORY_LIMIT = 1 << 30
ASAN_DIED = 86


def bounded(args):
    """Runs a tool in 1 GiB. A sanitized build reserves terabytes of shadow memory, so there
    the limits go to its allocator (no single request, and no resident size, above 1 GiB);
    a plain build runs under an address-space limit, as ulimit -v sets it."""
    env, limit = dict(os.environ), None
    if sanitized(args[0]):
        env["ASAN_OPTIONS"] = ("hard_rss_limit_mb=1024:max_allocation_size_mb=1024:"
                               "allocator_may_return_null=1:exitcode=%d" % ASAN_DIED)
    else:
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))
    try:
        return run(args, env=env, preexec_fn=limit, timeout=20)
    except subprocess.TimeoutExpired:
        return None


def hostile_sizes():
    """Headers that declare far more than their data holds are refused quickly in 1 GiB with
    the library's error, and leave no output."""
    tiny = zlib.compress(bytes(600))
    files = {
        "baseline_65535.jpg": jpeg_with_frame(False, 65535, 65535),
        "baseline_65000.jpg": jpeg_with_frame(False, 65000, 65000),
        "progressive_65535.jpg": jpeg_with_frame(True, 65535, 65535),
        "deflate_wide.tif": baseline_tiff(2**32 - 1, 1, [tiny], compression=8),
        "deflate_2e27.tif": baseline_tiff(2**27, 1, [tiny], compression=8),
        "deflate_planar_2e26.tif": baseline_tiff(2**26, 2, [tiny] * 3, compression=8, spp=3,
                                                 planar=2),
        "uncompressed_tall.tif": baseline_tiff(16, 2**32 - 1, [bytes(64)]),
    }
    failures = []
    for name, data in files.items():
        tool, commands = ((KEL_IMAGE, ["jfif-read", "qvjpeg-decode"]) if name.endswith(".jpg")
                          else (KEL_TIFF, ["decode"]))
        for command in commands:
            out = path("hostile_%s_%s.pnm" % (name, command))
            write_case(path(name), data, out)
            done = bounded([tool, command, path(name), out])
            what = "%s %s" % (command, name)
            if done is None:
                failures.append("%s: still running after 20 s" % what)
            elif done.returncode in (0, ASAN_DIED) or done.returncode < 0:
                failures.append("%s: exit %d %s" % (what, done.returncode, done.stderr[-300:]))
            elif not re.search(rb"status 0x8|failed with", done.stderr):
                failures.append("%s: no error of the library %s" % (what, done.stderr[-300:]))
            elif os.path.exists(out):
                failures.append("%s: an output was written" % what)
    return failures


def scattered_tiff(rows, rows_per_strip):
    """The rows as one-row strips stored last row first, RowsPerStrip as given."""
    tiff = bytearray(baseline_tiff(16, len(rows), list(reversed(rows)), rows=rows_per_strip))
    ifd = struct.unpack_from("<I", tiff, 4)[0]
    for i in range(struct.unpack_from("<H", tiff, ifd)[0]):
        tag, _, count, at = struct.unpack_from("<HHII", tiff, ifd + 2 + 12 * i)
        if tag == 273:
            struct.pack_into("<%dI" % count, tiff, at,
                             *reversed(struct.unpack_from("<%dI" % count, tiff, at)))
    return bytes(tiff)


def broken_tiffs():
    """Pages with StripByteCounts, SamplesPerPixel or RowsPerStrip of 0 or far too large are
    refused with no output, or, where the samples are really there, decoded with a warning to
    what tifftopnm makes of the sound page."""
    rows = [bytes((17 * y + 5 * x) % 256 for x in range(16)) for y in range(4)]
    sound = path("broken_sound.tif")
    open(sound, "wb").write(baseline_tiff(16, 4, rows, rows=1))
    want = run(["tifftopnm", sound]).stdout
    whole = b"".join(rows)
    cases = {
        "strip_byte_counts_0": baseline_tiff(16, 4, rows, rows=1, counts=[0] * 4),
        "strip_byte_count_0_one_strip": baseline_tiff(16, 4, [whole], counts=[0]),
        "strip_byte_count_0_deflate": baseline_tiff(16, 4, [zlib.compress(whole)],
                                                    compression=8, counts=[0]),
        "samples_per_pixel_0": baseline_tiff(16, 4, rows, rows=1, spp=0),
        "samples_per_pixel_65535": baseline_tiff(16, 4, rows, rows=1, spp=65535),
        "rows_per_strip_0": baseline_tiff(16, 4, rows, rows=0),
        "rows_per_strip_0_scattered": scattered_tiff(rows, 0),
    }
    failures = []
    for name, data in cases.items():
        tif, ours = path("broken_%s.tif" % name), path("broken_%s.pgm" % name)
        write_case(tif, data, ours)
        done = bounded([KEL_TIFF, "decode", tif, ours])
        if done is None or done.returncode < 0 or done.returncode == ASAN_DIED:
            failures.append("%s: did not end cleanly %s" % (name, done and done.stderr))
        elif done.returncode != 0:
            if os.path.exists(ours):
                failures.append("%s: refused, but an output was written" % name)
        elif b"status 0x4" not in done.stderr:
            failures.append("%s: decoded without a warning" % name)
        elif open(ours, "rb").read() != want:
            failures.append("%s: decoded to other samples than tifftopnm's" % name)
    return failures


def colour_ppm(name, chroma_edges):
    """Mid-range colour gradients (no clipping after decoding), with chroma edges inside the
    blocks if asked."""
    y, x = numpy.mgrid[0:77, 0:101]
    rgb = numpy.stack([60 + x * 1.2, 70 + y * 1.5, 110 + 40 * numpy.sin(x / 7.0)], -1)
    if chroma_edges:
        rgb[((x - 13) // 11 + (y - 5) // 9) % 2 == 0] = (190, 70, 150)
        rgb[(x >= 45) & (x < 71) & (y >= 30) & (y < 60)] = (60, 170, 80)
    file_name = path(name)
    Image.fromarray(rgb.astype(numpy.uint8)).save(file_name)
    return file_name


def psnr(a, b):
    return 10 * numpy.log10(255 ** 2 / max(float(((a - b) ** 2).mean()), 1e-9))


def ycbcr_to_rgb(ycc):
    y, cb, cr = (ycc[..., i].astype(float) - (0, 128, 128)[i] for i in range(3))
    return numpy.stack([y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb], -1)


def scaled_jpeg_decode():
    """jfif-read at 1/2, 1/4 and 1/8 is the box mean of djpeg's full-size decode. djpeg -scale
    is compared only where it keeps the chroma resolution (4:4:4, 4:2:0): for chroma sampled
    across only it uses a smaller inverse DCT on chroma than on luma and widens the result,
    which is 55-80 off its own full-size decode at chroma edges."""
    source = colour_ppm("scaled.ppm", True)
    failures = []
    for sampling in ("1x1", "2x1", "2x2", "4x1"):
        jpg = path("scaled_%s.jpg" % sampling)
        subprocess.run(["cjpeg", "-sample", sampling, "-quality", "95", "-outfile", jpg, source],
                       check=True)
        full = path("scaled_%s_djpeg_1.ppm" % sampling)
        subprocess.run(["djpeg", "-nosmooth", "-dct", "int", "-outfile", full, jpg], check=True)
        whole = samples(full)
        for denom in (2, 4, 8):
            ours = path("scaled_%s_%d.ppm" % (sampling, denom))
            read = run([KEL_IMAGE, "jfif-read", jpg, ours, "--ratio", str(256 // denom)])
            if read.returncode != 0:
                failures.append("%s at 1/%d: jfif-read failed %s" % (sampling, denom,
                                                                     read.stderr))
                continue
            mine = ycbcr_to_rgb(samples(ours))
            h, w = whole.shape[0] // denom, whole.shape[1] // denom
            refs = {"box mean of djpeg": whole[:h * denom, :w * denom].reshape(
                h, denom, w, denom, 3).mean(axis=(1, 3))}
            if sampling in ("1x1", "2x2"):
                scaled = path("scaled_%s_djpeg_%d.ppm" % (sampling, denom))
                subprocess.run(["djpeg", "-nosmooth", "-dct", "int", "-scale", "1/%d" % denom,
                                "-outfile", scaled, jpg], check=True)
                refs["djpeg -scale"] = samples(scaled)[:h, :w]
            for ref_name, ref in refs.items():
                worst, got = abs(mine[:h, :w] - ref).max(), psnr(mine[:h, :w], ref)
                if worst > 6 or got < 40:
                    failures.append("%s at 1/%d: %.0f off the %s (PSNR %.1f dB)" % (
                        sampling, denom, worst, ref_name, got))
    return failures


def ojpeg_colour_pages():
    """An old-style JPEG colour page reads in libtiff (tiff2rgba) as the picture, and tiffinfo
    takes its tags as they are, with no photometric or subsampling warning. (tiffcp copies no
    subsampled YCbCr page that is not new-style JPEG.)"""
    source = colour_ppm("ojpeg.ppm", False)
    tif, rgba = path("ojpeg.tif"), path("ojpeg_rgba.tif")
    written = run([KEL_TIFF, "write", tif, source, "--compression", "ojpeg"], text=True)
    if written.returncode != 0:
        return ["kel-tiff write failed %s" % written.stderr]
    failures = []
    info = run(["tiffinfo", tif], text=True)
    if info.returncode != 0 or "Photometric Interpretation: YCbCr" not in info.stdout or \
            "assum" in info.stderr:
        failures.append("tiffinfo: %s %s" % (re.findall(r"Photometric.*", info.stdout),
                                             info.stderr))
    converted = run(["tiff2rgba", tif, rgba], text=True)
    if converted.returncode != 0:
        return failures + ["tiff2rgba failed %s" % converted.stderr]
    got = psnr(samples(rgba)[..., :3], samples(source))
    if got < 30:
        failures.append("tiff2rgba: PSNR %.1f dB against the picture" % got)
    return failures


# name, outside tools it needs, check
ROWS = [
    ("mmr_empty_runs", ["tifftopnm"], mmr_empty_runs),
    ("pnm_maxval", ["djpeg", "tifftopnm"], pnm_maxval),
    ("jpeg_density", ["convert", "pdfinfo"], jpeg_density),
    ("broken_jpegs", ["cjpeg", "djpeg"], broken_jpegs),
    ("hostile_sizes", ["cjpeg"], hostile_sizes),
    ("broken_tiffs", ["tifftopnm"], broken_tiffs),
    ("scaled_jpeg_decode", ["cjpeg", "djpeg"], scaled_jpeg_decode),
    ("ojpeg_colour_pages", ["tiffinfo", "tiff2rgba"], ojpeg_colour_pages),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    on_ci = os.environ.get("CI") == "true"
    failures, skipped = [], 0
    for name, tools, check in ROWS:
        missing = [tool for tool in tools if shutil.which(tool) is None]
        if missing:
            message = "%s: %s missing (scripts/install-deps.sh installs it)" % (
                name, ", ".join(missing))
            if on_ci:
                failures.append(message)
            else:
                print("SKIP", message)
                skipped += 1
            continue
        for failure in check():
            failures.append("%s: %s" % (name, failure))
    for failure in failures:
        print("FAIL", failure)
    print("%d row(s), %d failure(s), %d skipped" % (len(ROWS), len(failures), skipped))
    return 1 if failures else 77 if skipped else 0


if __name__ == "__main__":
    sys.exit(main())
