#!/usr/bin/env python3
"""The scan-to-PC road end to end through scan-to-pc, offscreen, on a private home whose
scan-button settings name the output folder: three sheets in the emulator's feeder, A6 grey
pages at 300 dpi, one case a run.

Arguments: SCAN_TO_PC KVD_READER CASE (jpeg, pdf, tiff, kvd, no-folder).
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

# Setting-page file formats.
FORMATS = {"jpeg": 1, "tiff": 2, "pdf": 4, "kvd": 5, "no-folder": 1}
A6 = 6  # the model's paper size code
RESOLUTION = 300


def setting_page(file_format):
    page = bytearray(32)
    page[0:2] = file_format.to_bytes(2, "big")
    page[2] = 2  # compression
    page[3] = A6
    page[4:6] = page[6:8] = RESOLUTION.to_bytes(2, "big")
    page[8] = 1  # one side, binding 1
    page[9], page[10] = 4, 128  # contrast, brightness
    page[12] = 2  # grey
    page[21] = 96  # the extended page follows (file-name type 0)
    return page.hex()


def write_store(env, folder):
    prefs = pathlib.Path(env["XDG_DATA_HOME"]) / "Preferences"
    prefs.mkdir(parents=True)
    (prefs / "com.korvalen.nd.loomfield.app.QuillmereZU.plist").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
        "<key>ConfigVersion</key><string>2.0</string>"
        f"<key>Output folder</key><string>{folder}</string>"
        "<key>Open application</key><false/></dict></plist>\n")


def fail(message, run=None):
    print(f"FAIL: {message}")
    if run is not None:
        print(f"status {run.returncode}\n--- stdout\n{run.stdout}--- stderr\n{run.stderr}")
    sys.exit(1)


def output(command):
    return subprocess.run(command, capture_output=True, text=True, check=False)


def check_jpeg(paths, run):
    names = [p.name for p in paths]
    if len(paths) != 3 or not re.fullmatch(r"img-\d{12}-0001\.jpg", names[0]):
        fail(f"three numbered JPEG files expected, got {names}", run)
    base = names[0][4:16]
    if names != [f"img-{base}-{n:04d}.jpg" for n in (1, 2, 3)]:
        fail(f"files not numbered 0001 to 0003 on one base: {names}", run)
    for path in paths:
        info = output(["djpeg", "-verbose", "-outfile", os.devnull, str(path)]).stderr
        # A6 (10.5 x 14.8 cm) at 300 dpi.
        if "density 300x300  1" not in info or "width=1240, height=1748, components=1" not in info:
            fail(f"{path.name}: not a 1240 x 1748 grey page at 300 dpi:\n{info}", run)


def check_pdf(paths, run):
    if len(paths) != 1 or paths[0].suffix != ".pdf":
        fail(f"one PDF file expected, got {[p.name for p in paths]}", run)
    if output(["qpdf", "--check", str(paths[0])]).returncode != 0:
        fail("qpdf --check fails", run)
    if not re.search(r"^Pages:\s+3$", output(["pdfinfo", str(paths[0])]).stdout, re.M):
        fail("the PDF does not have 3 pages", run)


def check_tiff(paths, run):
    if len(paths) != 1 or paths[0].suffix != ".tif":
        fail(f"one TIFF file expected, got {[p.name for p in paths]}", run)
    directories = output(["tiffinfo", str(paths[0])]).stdout.count("TIFF Directory")
    if directories != 3:
        fail(f"the TIFF file has {directories} directories, not 3", run)


def check_kvd(paths, run, reader):
    if len(paths) != 1 or paths[0].suffix != ".kvd":
        fail(f"one KVD file expected, got {[p.name for p in paths]}", run)
    listing = output([sys.executable, reader, str(paths[0])])
    if listing.returncode != 0 or listing.stdout.count('"role": "image"') != 3:
        fail(f"the KVD file does not hold 3 pages:\n{listing.stdout}{listing.stderr}", run)


def main():
    driver, reader, case = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        env = dict(os.environ)
        for name, sub in (("HOME", "home"), ("XDG_DATA_HOME", "data"),
                          ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "run"),
                          ("TMPDIR", "tmp")):
            env[name] = str(work / sub)
            (work / sub).mkdir(mode=0o700)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        out = work / "out"
        if case != "no-folder":
            out.mkdir()
        write_store(env, out)
        run = subprocess.run([driver, "--sheets", "3", "--setting-page",
                              setting_page(FORMATS[case])],
                             capture_output=True, text=True, env=env, timeout=240, check=False)
        if case == "no-folder":
            if run.returncode == 0 or "result 1043" not in run.stderr or run.stdout:
                fail("a missing output folder is not reported as 1043", run)
            if "The Output Destination was not found." not in run.stderr:
                fail("the alert's message is not shown", run)
            return
        if run.returncode != 0:
            fail("scan-to-pc failed", run)
        paths = [pathlib.Path(line) for line in run.stdout.splitlines()]
        if any(p.parent != out for p in paths) or sorted(out.iterdir()) != sorted(paths):
            fail(f"printed paths {run.stdout!r} are not the files of {out}", run)
        if case == "jpeg":
            check_jpeg(paths, run)
        elif case == "pdf":
            check_pdf(paths, run)
        elif case == "tiff":
            check_tiff(paths, run)
        else:
            check_kvd(paths, run, reader)
    print(f"PASS: {case}")


if __name__ == "__main__":
    main()
