"""Scans across processes: the host program starts the module, which scans the emulator over
loopback HTTP; a band-mode page saved by the host equals the emulator's page cut to the image
area and run through page-job with the model's process order and tables, a raw document file
copied through read-file-data holds its header and exactly its rows, and a PDF document is one
JPEG page of the image area."""
import os
import plistlib
import struct
import subprocess
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.dirname(__file__))
from icahost_emulator_test import start_emulator  # noqa: E402

WIDTH, HEIGHT = 300, 150  # 1 x 0.5 inch at 300 dpi


def pattern(page, width, height):
    """The emulator's built-in page: flat squares of 64 pixels beside gradients."""
    y, x = numpy.mgrid[0:height, 0:width]
    flat = (((x >> 6) + (y >> 6)) & 1) == 0
    channels = [numpy.where(flat, page * 40 + c * 60 + 30, (x + y + c * 85) & 255)
                for c in range(3)]
    return numpy.stack(channels, axis=-1).astype(numpy.uint8)


def area(**extra):
    settings = {"ICAP_XRESOLUTION": {"value": 300}, "ICAP_PIXELTYPE": {"value": 2},
                "ICAP_BITDEPTH": {"value": 8}, "width": 1.0, "height": 0.5}
    settings.update(extra)
    return {"userScanArea": settings}


RESOURCES = os.path.join(os.path.dirname(__file__), "..", "Resources")
MODEL = "Tessaline RK730 tq"


def model_job(page_job, page, folder):
    """page-job's output for a colour page with the model's "IP_Order_ScanDriver" steps
    (exposure, then sharpness) and its tables."""
    def resource(name):
        with open(os.path.join(RESOURCES, name + ".plist"), "rb") as f:
            return plistlib.load(f)
    steps = next(e["IPOrder"] for e in resource("IP_Order_ScanDriver")["DevicesIPOrder"]
                 if e["ModelName"] == MODEL)
    kinds = ["None", "Normal", "High", "Higher"]
    params, actions = ["imageType=1"], []
    for step in steps:
        if step["type"] == "kIPProcessIDExposure":
            kind = kinds[step.get("defaultBkgRemoval", 0)]
            tables = next(e["AutoExposureLUTTables"] for e in
                          resource("AutoExposureLUTs")["DevicesAutoExposureLUTData"]
                          if e["ModelName"] == MODEL)
            lut = [t["LUT"] for t in tables
                   if t["AutoExposureType"] == kind and t["ImageType"] == "24bitRGB"][0]
            path = os.path.join(folder, "lut.bin")
            with open(path, "wb") as f:
                f.write(bytes(int(v) for v in lut.split(",")))
            params += ["exposureEntries=256", "exposureLutTable=@" + path]
            actions.append(1)
        elif step["type"] == "kIPProcessIDSharpness":
            tables = next(e["SharpnessFilterTables"] for e in
                          resource("SharpnessFilterKernels")["DevicesSharpnessFilter"]
                          if e["ModelName"] == MODEL)
            kernel = [t["Kernel"] for t in tables
                      if t["FilterType"] == "Normal" and t["ImageType"] == "24bitRGB"][0]
            path = os.path.join(folder, "kernel.txt")
            with open(path, "w") as f:
                f.write(kernel)
            params += [f"sharpnessFilter{k}={step['sharpnessFilter' + k]}"
                       for k in ("Width", "Height", "CenterX", "CenterY")]
            params.append("sharpnessTable=@" + path)
            actions.append(0)
    src, dst = os.path.join(folder, "job-in.ppm"), os.path.join(folder, "job-out.ppm")
    height, width = page.shape[:2]
    with open(src, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + page.tobytes())
    args = [page_job, src, dst, "--actions", ",".join(map(str, actions))]
    for p in params:
        args += ["--param", p]
    subprocess.run(args, check=True, capture_output=True)
    return read_pnm(dst)


def read_pnm(path):
    with open(path, "rb") as f:
        magic, size, maxval, body = f.read().split(b"\n", 3)
    assert magic == b"P6" and maxval == b"255", (magic, maxval)
    width, height = map(int, size.split())
    return numpy.frombuffer(body, numpy.uint8).reshape(height, width, 3)


def main():
    icahost, vantriel, emulator_path, vorpelix, telvarin, icadevices, page_job = sys.argv[1:8]
    with tempfile.TemporaryDirectory() as root:
        for name, target in (("VORPELIXZU", vorpelix), ("TELVARINZU", telvarin)):
            folder = os.path.join(root, "Frameworks", name + ".framework")
            os.makedirs(folder)
            os.symlink(target, os.path.join(folder, name))
        framework = os.path.join(root, "System/Library/Frameworks/ICADevices.framework")
        os.makedirs(framework)
        os.symlink(icadevices, os.path.join(framework, "ICADevices"))
        bands = os.path.join(root, "bands.plist")
        raw = os.path.join(root, "raw.plist")
        with open(bands, "wb") as f:
            plistlib.dump(area(progressNotificationWithScanData=True,
                               progressNotificationWithScanDataMaxBandSize=0x8000), f)
        with open(raw, "wb") as f:
            plistlib.dump(area(progressNotificationNoData=True,
                               **{"document format": "com.apple.ica.raw",
                                  "document extension": "raw"}), f)
        pdf = os.path.join(root, "pdf.plist")
        with open(pdf, "wb") as f:
            plistlib.dump(area(progressNotificationNoData=True,
                               **{"document format": "com.adobe.pdf",
                                  "document extension": "pdf"}), f)
        page, copied = os.path.join(root, "page.ppm"), os.path.join(root, "copied.raw")
        scan_pdf = os.path.join(root, "scan.pdf")
        os.makedirs(os.path.join(root, "tmp"))
        emulator, port = start_emulator(emulator_path)
        try:
            env = dict(os.environ, MFP_INSTALL_ROOT=root, TMPDIR=os.path.join(root, "tmp"))
            run = subprocess.run(
                [icahost, vantriel, "open-net", "Bench RK730", f"127.0.0.1:{port}",
                 "(Tessaline RK730 tq)", "save-bands", page, "set-params", bands, "start",
                 "set-params", raw, "start", "copy-object", copied, "set-params", pdf, "start",
                 "copy-object", scan_pdf, "close", "end"],
                env=env, capture_output=True, text=True, timeout=120)
        finally:
            emulator.terminate()
            emulator.wait(10)
        print(run.stdout)
        assert run.returncode == 0, run.stderr[-4000:]
        lines = run.stdout.splitlines()
        assert lines.count("start: 0") == 3 and lines.count("copy-object: 0") == 2, lines
        assert lines.count("notification: ICANotificationTypeScannerScanDone") == 3, lines
        assert "notification: ICANotificationTypeObjectAdded" in lines, lines

        # The transfer area is 320 pixels wide; the host saw only the 300 of the image area,
        # through the model's page job.
        expected = model_job(page_job, pattern(1, 320, HEIGHT)[:, :WIDTH], root)
        assert numpy.array_equal(read_pnm(page), expected)

        with open(copied, "rb") as f:
            data = f.read()
        header = struct.unpack("=12I", data[:48])
        assert header == (112, 1, WIDTH, HEIGHT, WIDTH * 3, 3, 8, 24, 1, 0, 1, 300), header
        assert len(data) == 112 + HEIGHT * WIDTH * 3, len(data)
        rows = numpy.frombuffer(data[112:], numpy.uint8).reshape(HEIGHT, WIDTH, 3)
        assert numpy.array_equal(rows, model_job(page_job, pattern(2, 320, HEIGHT)[:, :WIDTH],
                                                 root))

        # A PDF page from the image library's writer, read by poppler and checked by qpdf.
        subprocess.run(["qpdf", "--check", scan_pdf], check=True, capture_output=True)
        images = subprocess.run(["pdfimages", "-list", scan_pdf], check=True,
                                capture_output=True, text=True).stdout.splitlines()[2:]
        assert len(images) == 1, images
        fields = images[0].split()
        assert fields[3:9] == [str(WIDTH), str(HEIGHT), "rgb", "3", "8", "jpeg"], fields
        assert fields[12:14] == ["300", "300"], fields


if __name__ == "__main__":
    main()
