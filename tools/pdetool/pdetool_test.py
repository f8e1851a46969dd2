#!/usr/bin/env python3
"""pdetool against outside readers: libcups (python3-cups) on which choices UI constraints
forbid, cupstestppd on the fixture PPDs, Pillow and opj_decompress on converted pictures.

usage: pdetool_test.py PDETOOL TESTDATA_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import cups
from PIL import Image

PDETOOL = sys.argv.pop(1)
TESTDATA = sys.argv.pop(1)

HEADER = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "FIXTURE.PPD"
*Manufacturer: "ZR"
*Product: "(Fixture)"
*ModelName: "ZR Fixture"
*ShortNickName: "ZR Fixture"
*NickName: "ZR Fixture, 1.0"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "20"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*% Last Edit Date: Jan 01 2015
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
"""


def option(keyword, choices, default=None):
    lines = ["*OpenUI *%s/%s: PickOne" % (keyword, keyword),
             "*OrderDependency: 20 AnySetup *%s" % keyword,
             "*Default%s: %s" % (keyword, default or choices[0])]
    lines += ['*%s %s/%s: ""' % (keyword, c, c) for c in choices]
    lines.append("*CloseUI: *%s" % keyword)
    return "\n".join(lines)


def fixture(options, constraints, subgroup=None):
    body = [HEADER, "*OpenGroup: Fixture/Fixture"]
    body += [option(k, c) for k, c in options]
    if subgroup:
        body.append("*OpenSubGroup: Inner/Inner")
        body += [option(k, c) for k, c in subgroup]
        body.append("*CloseSubGroup: Inner")
    body.append("*CloseGroup: Fixture")
    body += ["*UIConstraints: " + c for c in constraints]
    return "\n".join(body) + "\n"


def run(*args, env=None):
    merged = dict(os.environ)
    merged.update(env or {})
    return subprocess.run([PDETOOL] + list(args), capture_output=True, text=True, env=merged)


def pdetool_forbidden(path, marks):
    args = ["conflicts", "--ppd", path]
    for k, v in marks:
        args += ["--mark", "%s=%s" % (k, v)]
    result = run(*args)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return set(result.stdout.split())


def cups_forbidden(path, marks):
    """Every top-level choice whose option libcups finds conflicted once that choice is marked
    on top of the defaults and the marks."""
    forbidden = set()
    for group in cups.PPD(path).optionGroups:
        for opt in group.options:
            for choice in opt.choices:
                ppd = cups.PPD(path)
                ppd.markDefaults()
                for k, v in marks:
                    ppd.markOption(k, v)
                ppd.markOption(opt.keyword, choice["choice"])
                ppd.conflicts()
                for g in ppd.optionGroups:
                    for o in g.options:
                        if o.keyword == opt.keyword and o.conflicted:
                            forbidden.add("%s:%s" % (opt.keyword, choice["choice"]))
    return forbidden


# name, options, sub-group options, constraints, marks, what libcups finds that we must not
CASES = [
    ("both choices", [("ZRA", ["Off", "On1", "On2"]), ("ZRB", ["None", "X", "Y"])], None,
     ["*ZRA On1 *ZRB X", "*ZRB X *ZRA On1"], [("ZRA", "On1")], set()),
    ("first choice only", [("ZRA", ["Off", "On1"]), ("ZRB", ["None", "X", "Y"])], None,
     ["*ZRA On1 *ZRB", "*ZRB X *ZRA On1", "*ZRB Y *ZRA On1"], [("ZRA", "On1")], set()),
    ("second choice only", [("ZRA", ["Off", "On1", "On2"]), ("ZRB", ["None", "X", "Y"])], None,
     ["*ZRA *ZRB Y", "*ZRB Y *ZRA"], [("ZRA", "On2")], set()),
    ("no choices", [("ZRA", ["Off", "On1", "On2"]), ("ZRB", ["None", "X", "Y"])], None,
     ["*ZRA *ZRB", "*ZRB *ZRA"], [("ZRA", "On1")], set()),
    ("none off false", [("ZRA", ["Off", "On1"]), ("ZRB", ["Off", "NONE", "X", "false"])], None,
     ["*ZRA *ZRB", "*ZRB *ZRA"], [("ZRA", "On1")], set()),
    ("repeated line", [("ZRA", ["Off", "On1"]), ("ZRB", ["None", "X"])], None,
     ["*ZRA On1 *ZRB X", "*ZRA On1 *ZRB X", "*ZRB X *ZRA On1", "*ZRB X *ZRA On1"],
     [("ZRA", "On1")], set()),
    # libcups lists a sub-group's options in their group, so both sides see ZRS there; the
    # framework's own skipping of sub-groups is tested on a PPD built in memory.
    ("sub-group option", [("ZRA", ["Off", "On1"])], [("ZRS", ["None", "X"])],
     ["*ZRA On1 *ZRS X", "*ZRS X *ZRA On1"], [("ZRS", "X")], set()),
    ("first choice at index 0", [("ZRA", ["Low", "High"]), ("ZRB", ["None", "X"])], None,
     ["*ZRA Low *ZRB X", "*ZRB X *ZRA Low"], [("ZRA", "Low")], set()),
    ("index 0 is never on",
     [("ZRColorMode", ["Color", "Black"]), ("ZREngineScreen", ["Auto", "Fine", "Off", "Smooth"])],
     None,
     ["*ZRColorMode Black *ZREngineScreen", "*ZREngineScreen Fine *ZRColorMode Black",
      "*ZREngineScreen Smooth *ZRColorMode Black"],
     [("ZRColorMode", "Black")], {"ZREngineScreen:Auto", "ZRColorMode:Black"}),
]


class Conflicts(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pdetool_test.")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_black_box_fixture_matches_libcups(self):
        path = os.path.join(TESTDATA, "constraints.ppd")
        marks = [("ZRColorMode", "Black")]
        found = pdetool_forbidden(path, marks)
        self.assertEqual(found, cups_forbidden(path, marks))
        self.assertEqual(found, {"ZREngineScreen:Auto", "ZREngineScreen:Fine",
                                 "ZREngineScreen:Smooth", "ZRGloss:High", "ZRColorBalance:Warm",
                                 "ZRColorBalance:Cool"})

    def test_each_constraint_shape_matches_libcups(self):
        for name, options, subgroup, constraints, marks, cups_only in CASES:
            with self.subTest(name):
                path = os.path.join(self.folder, name.replace(" ", "_") + ".ppd")
                with open(path, "w", encoding="latin-1") as f:
                    f.write(fixture(options, constraints, subgroup))
                check = subprocess.run(["cupstestppd", path], capture_output=True, text=True)
                self.assertEqual(check.returncode, 0, check.stdout)
                expected = cups_forbidden(path, marks)
                self.assertTrue(cups_only <= expected, "libcups no longer finds " + str(cups_only))
                self.assertEqual(pdetool_forbidden(path, marks), expected - cups_only)
                self.assertNotEqual(expected - cups_only, set())


class SystemVersion(unittest.TestCase):
    def gestalt(self, release, *selectors):
        env = {"MFP_SYSTEM_RELEASE": release} if release is not None else {}
        if release is None:
            env["MFP_SYSTEM_RELEASE"] = ""
        result = run("gestalt", *selectors, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return {line.split()[0]: (int(line.split()[1]), int(line.split()[2], 16))
                for line in result.stdout.splitlines()}, result.stderr

    def test_releases_and_selectors(self):
        cases = [
            ("11.4.2", {"sysv": 0x1074, "sys1": 10, "sys2": 7, "sys3": 4}),
            ("13.0.0", {"sysv": 0x1090, "sys1": 10, "sys2": 9, "sys3": 0}),
            (None, {"sysv": 0x1090, "sys1": 10, "sys2": 9, "sys3": 0}),
            ("7.9", {"sysv": 0x1039, "sys1": 10, "sys2": 3, "sys3": 9}),
            ("x.3", {"sysv": 0x1003}),
        ]
        for release, expected in cases:
            with self.subTest(release=release):
                values, _ = self.gestalt(release, *expected.keys())
                self.assertEqual({k: v[1] for k, v in values.items()}, expected)
                self.assertTrue(all(v[0] == 0 for v in values.values()))

    def test_unknown_selector_is_refused_and_leaves_the_value(self):
        values, stderr = self.gestalt("13.0.0", "abcd")
        self.assertEqual(values["abcd"], (-1, 0xFFFFCFC7))  # the driver's -12345, unchanged
        self.assertIn("Gestalt_ALT : selector '61626364' not supported.", stderr)


class ConstraintCache(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pdetool_cache.")
        self.cache = os.path.join(self.folder, "image options.cdf")
        with open(os.path.join(TESTDATA, "constraints.ppd"), encoding="latin-1") as f:
            text = f.read().replace('"/tmp/none.cdf"', '"%s"' % self.cache)
        self.ppd = os.path.join(self.folder, "constraints.ppd")
        with open(self.ppd, "w", encoding="latin-1") as f:
            f.write(text.replace("\n", "\r\n"))

    def tearDown(self):
        shutil.rmtree(self.folder)

    def read(self, release):
        result = run("xppd-read", "--ppd", self.ppd, "--base", "ImageOptionPDE", "--keyword",
                     "ZRXCDF", env={"MFP_SYSTEM_RELEASE": release})
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def test_sections_by_release_and_the_stamp(self):
        result = run("xppd-write", "--ppd", self.ppd, "--out", self.cache,
                     "--section", "ImageOptionPDEPanther=ZRGloss",
                     "--section", "ImageOptionPDETiger=ZRColorMode,ZREngineScreen")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.cache, "rb") as f:
            lines = f.read().split(b"\n")
        self.assertEqual(lines[0], b"ImageOptionPDEPanther")
        self.assertEqual(lines[2], b"ImageOptionPDETiger")
        # The PPD's stamp line, without its CR LF, ends the file.
        self.assertEqual(lines[4], b"*% Last Edit Date: Mar 04 2014")
        self.assertEqual(len(lines), 5)

        panther = self.read("7.2.0")
        self.assertEqual(panther[0], "status 0")
        self.assertEqual(sorted(l.split()[0] for l in panther[1:]),
                         ["ZRColorMode:Black", "ZRGloss:High"])
        tiger = self.read("13.0.0")
        self.assertEqual(tiger[0], "status 0")
        keys = [l.split()[0] for l in tiger[1:]]
        self.assertEqual(sorted(set(keys)), ["ZRColorBalance:Cool", "ZRColorBalance:Warm",
                                             "ZRColorMode:Black", "ZREngineScreen:Auto",
                                             "ZREngineScreen:Fine", "ZREngineScreen:Smooth",
                                             "ZRGloss:High"])
        # Black is forbidden by Auto, Fine and Smooth (group 1, option 1, choices 1 to 3).
        self.assertIn("ZRColorMode:Black 1 1 2", tiger)

    def test_missing_cache_file_reads_nothing(self):
        self.assertEqual(self.read("13.0.0"), ["status 1"])


class ConvertImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="pdetool_image.")
        gradient = Image.new("RGB", (37, 23))
        gradient.putdata([((x * 7) % 256, (y * 11) % 256, (x * y) % 256)
                          for y in range(23) for x in range(37)])
        cls.tiff = os.path.join(cls.folder, "picture.tiff")
        gradient.save(cls.tiff)
        cls.jpeg = os.path.join(cls.folder, "picture.jpg")
        gradient.save(cls.jpeg, quality=95)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def convert(self, source, target, kind, *extra):
        result = run("convert-image", source, target, str(kind), *extra)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_bmp_in_the_print_path_layout(self):
        for source, tolerance in ((self.tiff, 0), (self.jpeg, 2)):
            with self.subTest(source=source):
                target = os.path.join(self.folder, "out-" + os.path.basename(source) + ".tmp")
                self.convert(source, target, 1)  # no extension flag: the path stays
                with open(target, "rb") as f:
                    data = f.read()
                width, height = struct.unpack_from("<ii", data, 18)
                bits, = struct.unpack_from("<H", data, 28)
                xres, yres = struct.unpack_from("<ii", data, 38)
                self.assertEqual((width, height, bits, xres, yres), (37, 23, 24, 2835, 2835))
                ours = Image.open(target).convert("RGB")
                reference = Image.open(source).convert("RGB")
                self.assertAlmostEqual(ours.info["dpi"][0], 72.0, delta=0.05)
                worst = max(abs(a - b) for p, q in zip(ours.getdata(), reference.getdata())
                            for a, b in zip(p, q))
                self.assertLessEqual(worst, tolerance)

    def test_every_type_opens_in_pillow(self):
        for kind, extension, pillow_format in ((0, "tiff", "TIFF"), (2, "gif", "GIF"),
                                               (3, "jpg", "JPEG"), (4, "png", "PNG"),
                                               (5, "jp2", "JPEG2000")):
            with self.subTest(extension=extension):
                stem = os.path.join(self.folder, "typed")
                self.convert(self.tiff, stem, kind, "--add-extension")
                path = stem + "." + extension
                with Image.open(path) as image:
                    self.assertEqual(image.format, pillow_format)
                    self.assertEqual(image.size, (37, 23))
                    image.load()

    def test_jpeg_2000_is_lossless_for_opj_decompress(self):
        target = os.path.join(self.folder, "lossless.JP2")
        self.convert(self.tiff, target, 5, "--add-extension")  # ".JP2" is kept
        decoded = os.path.join(self.folder, "lossless.png")
        subprocess.run(["opj_decompress", "-i", target, "-o", decoded], check=True,
                       capture_output=True)
        self.assertEqual(list(Image.open(decoded).convert("RGB").getdata()),
                         list(Image.open(self.tiff).convert("RGB").getdata()))

    def test_bad_arguments(self):
        for args, status in ((["/nonexistent.png", "/tmp/x", "1"], "status 1001"),
                             ([self.tiff, "/tmp/x", "6"], "status -50")):
            with self.subTest(args=args):
                result = run("convert-image", *args)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stdout.strip(), status)


if __name__ == "__main__":
    unittest.main(verbosity=2)
