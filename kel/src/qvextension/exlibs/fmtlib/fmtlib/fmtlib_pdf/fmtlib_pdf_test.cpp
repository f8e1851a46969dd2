// Whole documents through the public calls, as the PDF write storage makes them, read back by
// qpdf and poppler: MMR, gray and colour JPEG and indexed Flate pages, two files in one task.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::TempDir;
using Bytes = std::vector<uint8_t>;

// The pages' sources, made by Pillow: gray.jpg, colour.jpg, a G4 strip of a bitmap, and the
// zlib-compressed indices of an 8-bit palette image with its palette.
constexpr const char* kSources = R"(
import sys, zlib, struct, subprocess
import numpy as np
from PIL import Image, ImageDraw, ImageOps
d = sys.argv[1]
im = Image.new("RGB", (300, 200), "white")
g = ImageDraw.Draw(im)
g.ellipse((20, 20, 280, 180), fill=(200, 30, 40))
g.rectangle((60, 70, 140, 170), fill=(20, 120, 220))
im.save(d + "/colour.jpg", quality=92)
im.convert("L").save(d + "/gray.jpg", quality=92)
bw = Image.new("1", (333, 211), 1)
b = ImageDraw.Draw(bw)
b.rectangle((10, 10, 200, 90), fill=0)
b.ellipse((120, 60, 320, 200), fill=0)
bw.save(d + "/bw.png")
# Stored inverted and marked min-is-white, then coded by libtiff's G4 encoder in one strip.
ImageOps.invert(bw.convert("L")).convert("1").save(d + "/plain.tif")
subprocess.run(["tiffset", "-s", "262", "0", d + "/plain.tif"], check=True)
subprocess.run(["tiffcp", "-c", "g4", "-r", "100000", d + "/plain.tif", d + "/bw.tif"], check=True)
t = open(d + "/bw.tif", "rb").read()
e = "<" if t[:2] == b"II" else ">"
ifd = struct.unpack(e + "I", t[4:8])[0]
tags = {}
for k in range(struct.unpack(e + "H", t[ifd:ifd + 2])[0]):
    tag, typ, n, v = struct.unpack(e + "HHII", t[ifd + 2 + 12 * k:ifd + 14 + 12 * k])
    if typ == 3:
        v = struct.unpack(e + "H", t[ifd + 10 + 12 * k:ifd + 12 + 12 * k])[0]
    tags[tag] = v
assert tags[262] == 0 and tags[259] == 4
open(d + "/bw.g4", "wb").write(t[tags[273]:tags[273] + tags[279]])
idx = (np.add.outer(np.arange(120), np.arange(160)) % 256).astype(np.uint8)
open(d + "/indexed.z", "wb").write(zlib.compress(idx.tobytes(), 9))
np.save(d + "/indexed.npy", idx)
pal = np.array([[(k * 37) % 256, (k * 91) % 256, 255 - k] for k in range(256)], np.uint8)
open(d + "/palette.bin", "wb").write(pal.tobytes())
)";

// Poppler's pages against the sources: its decodes of the MMR and indexed images exactly (the
// bitmap, the palette expansion), its renders within the resampling's edge blending.
constexpr const char* kRenders = R"(
import sys, glob
import numpy as np
from PIL import Image
d = sys.argv[1]
def page(n):
    return np.asarray(Image.open(glob.glob(d + "/r-%d.p*m" % n)[0]), np.int32)
gray = np.asarray(Image.open(d + "/gray.jpg"), np.int32)
colour = np.asarray(Image.open(d + "/colour.jpg").convert("RGB"), np.int32)
for n, src in ((2, gray), (3, colour)):
    r = page(n)
    assert r.shape[:2] == src.shape[:2], (n, r.shape)
    if r.ndim == 3 and src.ndim == 2:
        r = r[:, :, 0]
    assert np.abs(r - src).mean() < 3, n
bw = np.asarray(Image.open(d + "/bw.png").convert("L"), np.int32)
assert 10 < bw.mean() < 245, "the bilevel page has content"
decoded = np.asarray(Image.open(glob.glob(d + "/decoded-000.png")[0]).convert("L"), np.int32)
assert (decoded == bw).all(), "poppler's decode of the MMR stream"
r = page(1)
r = r[:, :, 0] if r.ndim == 3 else r
assert r.shape == bw.shape, r.shape
# The renderer's resampling may blend the rows and columns on either side of an edge.
p = np.pad(bw, 1, mode="edge")
near = [p[1 + dy:p.shape[0] - 1 + dy, 1 + dx:p.shape[1] - 1 + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
edge = np.min(near, axis=0) != np.max(near, axis=0)
assert (r == bw)[~edge].all(), "bilevel page away from edges"
pal = np.frombuffer(open(d + "/palette.bin", "rb").read(), np.uint8).reshape(256, 3)
idx = np.load(d + "/indexed.npy")
indexed = np.asarray(Image.open(glob.glob(d + "/decoded-003.png")[0]).convert("RGB"), np.int32)
assert (indexed == pal[idx]).all(), "poppler's decode of the indexed page"
assert page(4).shape == indexed.shape
print("renders match")
)";

// Starts from a zeroed record, so the palette and layering fields stay 0 unless a test fills them
// in afterwards. One dpi value serves both axes.
FMTLIBPdfPageParam page_of(uint8_t color, uint8_t channels, uint8_t bits, uint8_t comp, int32_t w,
                           int32_t h, int32_t dpi) {
    FMTLIBPdfPageParam p{};
    p.color = color;
    p.channels = channels;
    p.bits = bits;
    p.comp = comp;
    p.width = w;
    p.height = h;
    p.x_resolution = p.y_resolution = dpi;
    return p;
}

// Standard error is folded into the captured text, so a failing tool's own message shows up in the
// test output. A non-zero status is recorded with EXPECT, not ASSERT, so the caller still gets the
// text and goes on.
std::string run(const std::string& command) {
    int status = -1;
    const std::string out = fmtlib_testing::run_command(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

TEST(FmtLibPdf, TwoDocumentsInOneTask) {
    TempDir dir;
    fmtlib_testing::run_python(kSources, dir.path());
    const auto source = [&](const char* name) { return fmtlib_testing::read_file(dir.file(name)); };
    const Bytes g4 = source("bw.g4"), gray = source("gray.jpg"), colour = source("colour.jpg");
    const Bytes indexed = source("indexed.z"), palette = source("palette.bin");
    // The script writes the strip only after its asserts on the TIFF tags have passed, so an empty
    // read here stops the test before a page is built from nothing.
    ASSERT_FALSE(g4.empty());
    Bytes first, second;
    // The driver's callback captures this pointer by reference. Pointing it at another vector
    // therefore redirects later output without making a new driver.
    Bytes* out = &first;
    {
        // The inner block ends the driver's life before the vectors are saved, so bytes it might
        // still deliver while being destroyed would be in them by then.
        fmtlib_testing::PdfCallDriver d(
            dir.path(), [&](const uint8_t* b, uint32_t n) { out->insert(out->end(), b, b + n); });
        ASSERT_TRUE(d.ok());
        // The name given here is the text that pdfinfo must report as the Producer further down.
        ASSERT_EQ(d.start_file("scan road"), 0u);
        // At 72 dpi one pixel is one point, so this page measures 333 x 211 points and a render at
        // 72 dpi has the same size as the source bitmap. The compression codes used are 4 for the
        // G4 strip, 7 for the two JPEGs and 12 for the Flate indices.
        EXPECT_EQ(d.add_page(page_of(0, 1, 1, 4, 333, 211, 72), g4), 0u);
        EXPECT_EQ(d.add_page(page_of(1, 1, 8, 7, 300, 200, 72), gray), 0u);
        EXPECT_EQ(d.add_page(page_of(2, 3, 8, 7, 300, 200, 72), colour), 0u);
        // An indexed page has one 8-bit channel, the index, although its palette holds three bytes
        // an entry.
        FMTLIBPdfPageParam p = page_of(3, 1, 8, 12, 160, 120, 72);
        // The size is in bytes, not entries: 256 colours of 3 bytes give 768. The record only
        // points at the palette, so that vector has to outlive the add_page call, which it does by
        // being declared outside the block.
        p.palette_size = static_cast<int32_t>(palette.size());
        p.palette = palette.data();
        p.palette_base = 2;
        EXPECT_EQ(d.add_page(p, indexed), 0u);
        ASSERT_EQ(d.end_file(), 0u);
        // The switch sits between end_file and the next start_file. Made earlier, it would send
        // whatever end_file writes for the first document into the second one.
        out = &second;
        ASSERT_EQ(d.start_file("second file"), 0u);
        // A page already used in the first document is enough here: the count of 1 checked below
        // shows that the four earlier pages were not carried over into this file.
        EXPECT_EQ(d.add_page(page_of(1, 1, 8, 7, 300, 200, 72), gray), 0u);
        ASSERT_EQ(d.end_file(), 0u);
    }
    fmtlib_testing::write_file(dir.file("first.pdf"), first);
    fmtlib_testing::write_file(dir.file("second.pdf"), second);
    for (const char* name : {"first.pdf", "second.pdf"}) {
        EXPECT_EQ(fmtlib_testing::check_pdf_file(dir.file(name)), "ok") << name;
    }
    const std::string info = run("pdfinfo " + dir.file("first.pdf"));
    // The newline is part of the match, so a count such as 40 would not pass for 4.
    EXPECT_NE(info.find("Pages:           4\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        scan road\n"), std::string::npos) << info;
    const std::string info2 = run("pdfinfo " + dir.file("second.pdf"));
    EXPECT_NE(info2.find("Pages:           1\n"), std::string::npos) << info2;
    EXPECT_NE(info2.find("Producer:        second file\n"), std::string::npos) << info2;
    // With -all, pdfimages writes fax and JPEG streams in their own coding instead of decoding
    // them, so comparing bytes shows that the page data was embedded unchanged. Files are numbered
    // from 000 in page order.
    run("pdfimages -all " + dir.file("first.pdf") + " " + dir.file("x"));
    EXPECT_EQ(source("x-000.ccitt"), g4);
    EXPECT_EQ(source("x-001.jpg"), gray);
    EXPECT_EQ(source("x-002.jpg"), colour);
    // Switching anti-aliasing off and rendering at 72 dpi gives one output pixel for one source
    // pixel, which the comparison script depends on. The pages come out as r-1 to r-4.
    run("pdftoppm -r 72 -aa no -aaVector no " + dir.file("first.pdf") + " " + dir.file("r"));
    // This second extraction does decode the images. The script reads decoded-000 for the bilevel
    // page and decoded-003 for the indexed one.
    run("pdfimages -png " + dir.file("first.pdf") + " " + dir.file("decoded"));
    // The script prints this phrase after its last assert, so finding it means that all the
    // comparisons passed.
    EXPECT_NE(fmtlib_testing::run_python(kRenders, dir.path()).find("renders match"),
              std::string::npos);
}

}  // namespace

namespace {

// A layered page: the parser's objects become the page's image layers, placed by their words.
TEST(FmtLibPdf, LayeredPageBecomesImageLayers) {
    TempDir dir;
    // Without the variable the script is looked up relative to the current directory.
    const char* root = std::getenv("MFP_SOURCE_DIR");
    fmtlib_testing::run_command(std::string("/usr/bin/python3 ") + (root != nullptr ? root : ".") +
                                "/kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/"
                                "fmtlib_pdf_amf_stream.py " +
                                dir.file("page.amf"));
    const Bytes amf = fmtlib_testing::read_file(dir.file("page.amf"));
    // A generator run that leaves no data behind ends the test here, before the driver is created.
    ASSERT_FALSE(amf.empty());
    Bytes out;
    {
        fmtlib_testing::PdfCallDriver d(
            dir.path(), [&](const uint8_t* b, uint32_t n) { out.insert(out.end(), b, b + n); });
        ASSERT_EQ(d.start_file("layered"), 0u);
        // Width, height and resolution stay 0 in this record, so the page size checked at the end
        // has to come from the stream itself.
        FMTLIBPdfPageParam page{};
        page.mrc = 1;
        page.comp = 100;
        // The streamed operands are evaluated only on failure; they then name the last driver call
        // and how many were made, which shows how far the page got.
        EXPECT_EQ(d.add_page(page, amf, 50), 0u)
            << d.calls().back().name << " " << d.calls().size();
        EXPECT_EQ(d.end_file(), 0u);
    }
    fmtlib_testing::write_file(dir.file("layered.pdf"), out);
    const std::string list = run("pdfimages -list " + dir.file("layered.pdf"));
    // The text matches the width and height columns of the listing. The surrounding blanks keep
    // 140 or 300 from passing for 40 or 30.
    EXPECT_NE(list.find("   40    30  "), std::string::npos) << list;
    EXPECT_NE(list.find("   64    48  "), std::string::npos) << list;
    const std::string info = run("pdfinfo " + dir.file("layered.pdf"));
    EXPECT_NE(info.find("Page size:       595.2 x 841.92 pts"), std::string::npos) << info;
}

}  // namespace
