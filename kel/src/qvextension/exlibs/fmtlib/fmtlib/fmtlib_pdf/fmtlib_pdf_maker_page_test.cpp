// Page geometry, layer kinds and the resumable steps' limits of the maker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_maker_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::DriverFile;
using fmtlib_testing::DriverLayer;
using fmtlib_testing::DriverPage;
using fmtlib_testing::MakerDriver;
using fmtlib_testing::TempDir;
using Bytes = std::vector<uint8_t>;

// Built from the byte range, so zero bytes in compressed data do not end the string and find()
// covers the whole file.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes deflate(const Bytes& raw) { return fmtlib_testing::zlib_compress(raw); }

// A white page: one grey byte of 0xFF per pixel, compressed. The image's length is left
// undeclared, which costs a separate length object and matters to the object numbers expected
// below.
DriverPage flate_page(int32_t width, int32_t height, int32_t dpi) {
    return fmtlib_testing::single_image_page(
        width, height, dpi, FMTLIB_PDF_COMP_FLATE, FMTLIB_PDF_CS_GRAY, 8,
        deflate(Bytes(static_cast<std::size_t>(width * height), 0xFF)));
}

// The black-box check of the file: "ok" when the outside readers take it.
std::string pdf_check(const TempDir& dir, const Bytes& file) {
    // The copy stays in the test's directory, where the palette test later points pdfimages at it.
    fmtlib_testing::write_file(dir.file("check.pdf"), file);
    return fmtlib_testing::check_pdf_file(dir.file("check.pdf"));
}

TEST(FmtLibPdfMakerPage, GeometryOfMediaBoxAndTranslation) {
    struct Case {
        const char* name;
        int32_t width, height, dpi;
        int32_t paper_w, paper_h, x_off, y_off;
        const char* media;
        const char* content;  // the content stream's start
    };
    // At 300 dpi, 2480 x 3508 pixels are 595.20 x 841.92 points and need no translation, so the
    // stream opens with the layer itself. One pixel at 600 dpi is 0.12 points, clamped to 3.00 and
    // shifted by 2.88. At 4 dpi, 60000 pixels are 1080000 points, and 14400 - 1080000 gives the
    // shift of -1065600.
    const Case cases[] = {
        {"A4 at 300 dpi", 2480, 3508, 300, 0, 0, 0, 0, "0.00 0.00 595.20 841.92",
         "q\n595.20 0 0 841.92 0.00 0.00 cm\n"},
        {"1 x 1 at 600 dpi", 1, 1, 600, 0, 0, 0, 0, "0.00 0.00 3.00 3.00",
         "q\n1.00 0 0 1.00 0.00 2.88 cm\nq\n0.12 0 0 0.12 0.00 0.00 cm\n"},
        {"x offset only", 100, 100, 100, 0, 0, 100, 0, "0.00 0.00 72.00 72.00",
         "q\n1.00 0 0 1.00 2.83 -0.00 cm\n"},
        {"paper with offsets", 100, 100, 100, 21000, 29700, 1000, 2000, "0.00 0.00 595.28 841.89",
         "q\n1.00 0 0 1.00 28.35 713.20 cm\nq\n72.00 0 0 72.00 0.00 0.00 cm\n"},
        {"taller than the limit", 10, 60000, 4, 0, 0, 0, 0, "0.00 0.00 180.00 14400.00",
         "q\n1.00 0 0 1.00 0.00 -1065600.00 cm\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        MakerDriver d(dir.path());
        DriverPage page = flate_page(c.width, c.height, c.dpi);
        page.param.page_xdim = c.paper_w;
        page.param.page_ydim = c.paper_h;
        page.param.x_offset = c.x_off;
        page.param.y_offset = c.y_off;
        ASSERT_EQ(d.write(DriverFile{}, {page}), 0) << c.name;
        const std::string file = text(d.output());
        EXPECT_NE(file.find(std::string("/MediaBox [ ") + c.media + " ]\n"), std::string::npos)
            << c.name;
        // On failure the content stream is shown: after the 24 reserved numbers the image is
        // object 25, its length 26 and the content 27.
        EXPECT_NE(file.find(std::string("stream\n") + c.content), std::string::npos)
            << c.name << "\n"
            << file.substr(file.find("27 0 obj"), 200);
        EXPECT_EQ(pdf_check(dir, d.output()), "ok") << c.name;
    }
}

// Five objects a page after 24 reserved ones put the page objects at 29, 34, 39 and so on, the
// eleventh at 79. The line break after ten references appears when another one follows, so ten
// pages end with "]" on the same line.
TEST(FmtLibPdfMakerPage, KidsTakeTenReferencesALine) {
    for (const int pages : {10, 11}) {
        TempDir dir;
        MakerDriver d(dir.path());
        ASSERT_EQ(d.write(DriverFile{}, std::vector<DriverPage>(pages, flate_page(1, 1, 72))), 0);
        const std::string file = text(d.output());
        const std::string ten =
            "/Kids [ 29 0 R 34 0 R 39 0 R 44 0 R 49 0 R 54 0 R 59 0 R 64 0 R "
            "69 0 R 74 0 R ";
        EXPECT_NE(file.find(ten + (pages == 10 ? "]\n" : "\n79 0 R ]\n")), std::string::npos);
        EXPECT_EQ(pdf_check(dir, d.output()), "ok");
    }
}

// A maker with one written page, driven step by step on a buffer of a chosen free space.
struct Steps {
    // The directory is declared before the driver because members are initialised in this order
    // and the driver takes its path.
    TempDir dir;
    MakerDriver d{dir.path()};
    Bytes out = Bytes(1 << 20);

    // EXPECT is used because a fatal assertion returns from its function, which a constructor does
    // not allow.
    Steps() {
        EXPECT_EQ(d.start_file(DriverFile{}), 0);
        EXPECT_EQ(d.add_page(flate_page(1, 1, 72)), 0);
    }
    // The capacity is the used part plus the wanted free space, which lets a test set the
    // remaining room to the byte.
    FMTLIBPdfOutBuf with_free(int32_t free_bytes, int32_t used) {
        return FMTLIBPdfOutBuf{used + free_bytes, used, out.data()};
    }
};

TEST(FmtLibPdfMakerPage, PageTreeYieldsAtTheLowWaterMark) {
    // What the step writes before its first look at the remaining room, so the spare bytes chosen
    // below are exactly what is left at that moment.
    const std::string head = "3 0 obj\n<<\n/Type /Pages\n/Count 1\n/Kids [ ";
    // Both sides of the mark: 11289 free bytes make the step yield, 11290 let it finish in one
    // call.
    for (const int32_t spare : {11289, 11290}) {
        Steps s;
        FMTLIBPdfOutBuf pbuf = s.with_free(static_cast<int32_t>(head.size()) + spare, 0);
        const int r = FmtLibPdfMakerFilePages(7, &s.d.maker(), &pbuf);
        const std::string written(s.out.begin(), s.out.begin() + pbuf.used);
        if (spare == 11289) {
            EXPECT_EQ(r, FMTLIB_PDF_MAKER_MORE);
            EXPECT_EQ(written, head);
            // Plays the caller that has emptied the buffer. The second call must write just the
            // rest, without the head again.
            pbuf.used = 0;
            EXPECT_EQ(FmtLibPdfMakerFilePages(7, &s.d.maker(), &pbuf), 0);
            EXPECT_EQ(std::string(s.out.begin(), s.out.begin() + pbuf.used),
                      "29 0 R ]\n>>\nendobj\n");
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(written, head + "29 0 R ]\n>>\nendobj\n");
        }
        // Finishing the page tree sets the page count back to 0, so a further call counts as out
        // of sequence.
        EXPECT_EQ(s.d.maker().page.num, 0);
        EXPECT_EQ(FmtLibPdfMakerFilePages(7, &s.d.maker(), &pbuf), FMTLIB_PDF_ERR_STATUS);
    }
}

// 511 layers are accepted and the next is refused for space. Fills are used because they write
// nothing at this stage, so the small buffer is never a reason for failure.
TEST(FmtLibPdfMakerPage, FiveHundredAndTwelfthLayerIsRefused) {
    TempDir dir;
    MakerDriver d(dir.path());
    ASSERT_EQ(d.start_file(DriverFile{}), 0);
    FMTLIBPdfMakerParam& m = d.maker();
    Bytes out(1 << 16);
    FMTLIBPdfOutBuf pbuf{1 << 16, 0, out.data()};
    FMTLIBPdfMakerLayer fill{};
    fill.kind = FMTLIB_PDF_LAYER_FILL;
    fill.color_space = FMTLIB_PDF_CS_GRAY;
    for (int i = 0; i < 511; ++i) {
        ASSERT_EQ(FmtLibPdfMakerImageHeader(7, &m, &pbuf, &fill), 0) << i;
        // Each header is closed by its trailer before the next one, since the two have to
        // alternate.
        ASSERT_EQ(FmtLibPdfMakerImageTrailer(7, &m, &pbuf), 0);
    }
    EXPECT_EQ(pbuf.used, 0);
    EXPECT_EQ(FmtLibPdfMakerImageHeader(7, &m, &pbuf, &fill), FMTLIB_PDF_ERR_SPACE);
    // The refused layer has been counted too, which is why the page steps bound their loops by the
    // table size as well.
    EXPECT_EQ(m.image.image_num, 512);
}

// Puts a fill, a thumbnail and a mask on one page and checks which of them leave an object, a
// drawing operation or a resource entry.
TEST(FmtLibPdfMakerPage, LayerKindsOnOnePage) {
    TempDir dir;
    MakerDriver d(dir.path());
    DriverPage page;
    page.size = {100, 50};
    page.resolution = {100, 100};
    DriverLayer fill;
    fill.layer.kind = FMTLIB_PDF_LAYER_FILL;
    fill.layer.color_space = FMTLIB_PDF_CS_GRAY;
    fill.layer.fill[0] = 128;
    // The fill covers the whole page: 100 x 50 pixels at 100 dpi are the 72.00 x 36.00 points
    // expected in the stream.
    fill.layer.placed_width = 100;
    fill.layer.placed_height = 50;
    DriverLayer thumb;
    thumb.layer.kind = FMTLIB_PDF_LAYER_THUMBNAIL;
    thumb.data = Bytes(40, 7);
    DriverLayer mask;
    mask.layer.kind = FMTLIB_PDF_LAYER_MASK;
    mask.layer.compression = FMTLIB_PDF_COMP_FLATE;
    mask.layer.color_space = FMTLIB_PDF_CS_YCC;
    mask.layer.fill[0] = 76, mask.layer.fill[1] = 85, mask.layer.fill[2] = 255;  // red
    mask.layer.bits = 1;
    mask.layer.width = mask.layer.placed_width = 8;
    mask.layer.height = mask.layer.placed_height = 8;
    // From the left 10 pixels are 7.20 points. From the bottom 50 - 8 - 20 = 22 pixels are 15.84,
    // and the side of 8 pixels is 5.76.
    mask.layer.x = 10, mask.layer.y = 20;
    mask.data = deflate(Bytes(8, 0x0F));
    page.layers = {fill, thumb, mask};
    ASSERT_EQ(d.write(DriverFile{}, {page}), 0);
    const std::string file = text(d.output());
    // The fill and the thumbnail leave no object: the mask is object 25.
    EXPECT_NE(file.find("25 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width 8\n/Height 8\n"
                        "/BitsPerComponent 1\n/ImageMask true\n/Filter /FlateDecode\n"),
              std::string::npos);
    double r = 0, g = 0, b = 0;
    // The expected colour comes from the converter the maker itself uses, so the decimals always
    // agree; the check that red exceeds 0.9 shows separately that the conversion gives a red.
    FmtLibPdfUtilAbcToDoubleRgb(0, &r, &g, &b, 76 | 85 << 8 | 255 << 16, FMTLIB_PDF_CS_YCC);
    char colour[64];
    std::snprintf(colour, sizeof colour, "%.4f %.4f %.4f rg\n", r, g, b);
    EXPECT_GT(r, 0.9);
    // The fill's 128 / 255 prints as 0.5020. The mask follows it directly, so the thumbnail draws
    // nothing, and there is no outer "q" because the page has no offset.
    EXPECT_NE(file.find(std::string("stream\nq\n0.5020 g\n1 i\n0 0 72.00 36.00 re\nf\nQ\nq\n") +
                        colour + "5.76 0 0 5.76 7.20 15.84 cm\n/Im25 Do\nQ\n\nendstream"),
              std::string::npos);
    // The mask alone is a resource: /ImageB comes from it, and neither the fill nor the thumbnail
    // has an entry under /XObject.
    EXPECT_NE(file.find("/ProcSet [ /PDF /ImageB ]\n/XObject <<\n/Im25 25 0 R\n>>\n"),
              std::string::npos);
    EXPECT_EQ(file.find("/Thumb"), std::string::npos);
    EXPECT_EQ(pdf_check(dir, d.output()), "ok");
}

// Checks the palette's syntax in the file first and then, with outside tools, that the decoded
// pixels are the palette's colours.
TEST(FmtLibPdfMakerPage, IndexedFlatePageDecodesThroughItsPalette) {
    TempDir dir;
    MakerDriver d(dir.path());
    constexpr int kSide = 64;
    Bytes indices(kSide * kSide);
    // Adding the row number shifts the pattern from row to row, so swapped rows or columns would
    // show. The indices run from 0 to 6.
    for (int i = 0; i < kSide * kSide; ++i) indices[i] = static_cast<uint8_t>((i / kSide + i) % 7);
    Bytes palette;
    for (int k = 0; k < 256; ++k) {
        // The products leave the byte range for larger k and wrap modulo 256 in the casts; the
        // entries 0 to 6 used by the image remain distinct.
        palette.insert(palette.end(), {static_cast<uint8_t>(k * 37), static_cast<uint8_t>(k * 91),
                                       static_cast<uint8_t>(255 - k * 13)});
    }
    // These are the red bytes of entries 2 and 3, both used by the image, so a wrong escape would
    // shift the palette and show up in the pixels.
    palette[3 * 2] = '(';  // palette bytes are a literal string: escaped
    palette[3 * 3] = '\\';
    DriverPage page = fmtlib_testing::single_image_page(kSide, kSide, 72, FMTLIB_PDF_COMP_FLATE,
                                                        FMTLIB_PDF_CS_INDEXED, 8, deflate(indices));
    FMTLIBPdfMakerLayer& layer = page.layers[0].layer;
    // The layer holds a pointer to the local vector, which has to live until the file is written.
    layer.palette = palette.data();
    layer.palette_length = static_cast<int32_t>(palette.size());
    layer.palette_cs = FMTLIB_PDF_CS_RGB;
    ASSERT_EQ(d.write(DriverFile{}, {page}), 0);
    const std::string file = text(d.output());
    // The palette colour space takes object 25, ahead of the image that refers to it. 768 bytes of
    // RGB are 256 entries, hence the highest index 255.
    EXPECT_NE(file.find("25 0 obj\n[/Indexed /DeviceRGB 255 ("), std::string::npos);
    EXPECT_NE(file.find("/ColorSpace 25 0 R\n"), std::string::npos);
    ASSERT_EQ(pdf_check(dir, d.output()), "ok");
    const std::string list =
        fmtlib_testing::run_command("pdfimages -list " + dir.file("check.pdf") + " | tail -1");
    // The outside reader must see an indexed image of one 8-bit component, not one already
    // expanded to RGB.
    EXPECT_NE(list.find("image      64    64  index   1   8  image"), std::string::npos) << list;
    fmtlib_testing::write_file(dir.file("indices.bin"), indices);
    fmtlib_testing::write_file(dir.file("palette.bin"), palette);
    // Starts as a failure value, so a script that never reports a status cannot pass.
    int status = -1;
    // Looks each index up in the palette and compares with the extracted image. Flate loses
    // nothing, so the pixels must be equal and no tolerance is needed.
    const std::string out = fmtlib_testing::run_python(R"PY(
import subprocess, sys
import numpy as np
from PIL import Image
d = sys.argv[1]
subprocess.run(["pdfimages", "-png", d + "/check.pdf", d + "/image"], check=True)
page = np.asarray(Image.open(d + "/image-000.png").convert("RGB"))
idx = np.frombuffer(open(d + "/indices.bin", "rb").read(), np.uint8).reshape(64, 64)
pal = np.frombuffer(open(d + "/palette.bin", "rb").read(), np.uint8).reshape(256, 3)
assert page.shape == (64, 64, 3), page.shape
assert (page == pal[idx]).all(), "the image differs from the palette expansion"
)PY",
                                                       dir.path(), &status);
    EXPECT_EQ(status, 0) << out;
}

// Each case breaks one rule, and all must end in the same data error with nothing added to the
// file.
TEST(FmtLibPdfMakerPage, IndexedLayerWithoutAUsablePaletteIsRefused) {
    const Bytes bytes(257, 0x80);
    struct Case {
        const char* what;
        uint32_t absent;
        int32_t length;
        int32_t cs;
    };
    // 18 bytes are six whole RGB entries, so those cases fail for the absent flag or the indexed
    // base space. 17 is not a multiple of 3, and 257 grey bytes are one entry more than an 8-bit
    // index can reach.
    const Case cases[] = {{"palette of another layer", 1, 18, FMTLIB_PDF_CS_RGB},
                          {"no bytes", 0, 0, FMTLIB_PDF_CS_RGB},
                          {"part of an entry", 0, 17, FMTLIB_PDF_CS_RGB},
                          {"257 entries", 0, 257, FMTLIB_PDF_CS_GRAY},
                          {"indexed entries", 0, 18, FMTLIB_PDF_CS_INDEXED}};
    for (const Case& c : cases) {
        TempDir dir;
        MakerDriver d(dir.path());
        DriverPage page = fmtlib_testing::single_image_page(
            4, 4, 72, FMTLIB_PDF_COMP_FLATE, FMTLIB_PDF_CS_INDEXED, 8, deflate(Bytes(16)));
        FMTLIBPdfMakerLayer& layer = page.layers[0].layer;
        layer.palette_absent = c.absent;
        layer.palette = bytes.data();
        layer.palette_length = c.length;
        layer.palette_cs = c.cs;
        ASSERT_EQ(d.start_file(DriverFile{}), 0);
        // Measured after the file header, so the comparison shows that the refusal comes before
        // any byte of the page is written.
        const std::size_t before = d.output().size();
        EXPECT_EQ(d.add_page(page), FMTLIB_PDF_ERR_DATA) << c.what;
        EXPECT_EQ(d.output().size(), before) << c.what;
    }
}

// Calls steps out of turn, then feeds wrong data. A wrong order must give the status error and
// wrong data the data error.
TEST(FmtLibPdfMakerPage, SequenceAndLengthErrors) {
    TempDir dir;
    MakerDriver d(dir.path());
    Bytes out(1 << 16);
    FMTLIBPdfOutBuf pbuf{1 << 16, 0, out.data()};
    FMTLIBPdfMakerParam& m = d.maker();
    ASSERT_EQ(d.start_file(DriverFile{}), 0);
    // start_file has already written the header, so a second one is out of turn. The calls below
    // lack a finished page, a content stream, an open image and a page tree in that order.
    EXPECT_EQ(FmtLibPdfMakerFileHeader(7, &m, &pbuf), FMTLIB_PDF_ERR_STATUS);
    EXPECT_EQ(FmtLibPdfMakerFilePages(7, &m, &pbuf), FMTLIB_PDF_ERR_STATUS);
    EXPECT_EQ(FmtLibPdfMakerPagePage(7, &m, &pbuf, {1, 1}, {72, 72}), FMTLIB_PDF_ERR_STATUS);
    EXPECT_EQ(FmtLibPdfMakerImageTrailer(7, &m, &pbuf), FMTLIB_PDF_ERR_STATUS);
    EXPECT_EQ(FmtLibPdfMakerFileTrailer(7, &m, &pbuf), FMTLIB_PDF_ERR_STATUS);
    // A declared length that the data does not fill.
    DriverPage page = flate_page(1, 1, 72);
    page.layers[0].layer.length = static_cast<int32_t>(page.layers[0].data.size()) + 1;
    EXPECT_EQ(d.add_page(page), FMTLIB_PDF_ERR_DATA);
    FMTLIBPdfMakerLayer layer = page.layers[0].layer;
    layer.compression = 7;
    // Clears what the failed page left behind, so the next header is judged by its own compression
    // value.
    EXPECT_EQ(FmtLibPdfMakerInitPageParam(7, &m), 0);
    EXPECT_EQ(FmtLibPdfMakerImageHeader(7, &m, &pbuf, &layer), FMTLIB_PDF_ERR_DATA);
    // The identical call now fails on sequence instead of data: the first refusal has changed the
    // maker's state.
    EXPECT_EQ(FmtLibPdfMakerImageHeader(7, &m, &pbuf, &layer), FMTLIB_PDF_ERR_STATUS);
}

TEST(FmtLibPdfMakerPage, ObjectCountsAcrossXrefBlocks) {
    // 24 reserved numbers, four objects a page with a declared length, five without.
    struct Case {
        int declared_pages;
        int other_pages;
        int objects;
    };
    // The counts follow from 24 reserved objects: 24 + 1914 * 4 = 7680, 24 + 1913 * 4 + 5 = 7681
    // and 24 + 3833 * 4 + 5 = 15361. They stop exactly at 7680, one past it, and one past twice
    // that number.
    const Case cases[] = {{1914, 0, 7680}, {1913, 1, 7681}, {3833, 1, 15361}};
    for (const Case& c : cases) {
        TempDir dir;
        MakerDriver d(dir.path());
        DriverPage declared = flate_page(1, 1, 72);
        // With the length known in advance the image needs no length object, which brings the page
        // from five objects to four.
        declared.layers[0].layer.length = static_cast<int32_t>(declared.layers[0].data.size());
        std::vector<DriverPage> pages(static_cast<std::size_t>(c.declared_pages), declared);
        pages.insert(pages.end(), static_cast<std::size_t>(c.other_pages), flate_page(1, 1, 72));
        ASSERT_EQ(d.write(DriverFile{}, pages), 0);
        EXPECT_EQ(d.maker().object.count, c.objects);
        const std::string file = text(d.output());
        // The table has one entry more than there are objects, because entry 0 is the head of the
        // free list.
        EXPECT_NE(file.find("xref\n0 " + std::to_string(c.objects + 1) + "\n"), std::string::npos);
        EXPECT_EQ(pdf_check(dir, d.output()), "ok") << c.objects;
    }
}

// Every resumable step yields at the low-water mark and resumes where it stopped: a small
// output buffer gives the same file as the converter's.
TEST(FmtLibPdfMakerPage, SmallOutputBufferGivesTheSameFile) {
    DriverPage layered;
    layered.size = {400, 400};
    layered.resolution = {100, 100};
    // Masks and fills alternate, so a yield can fall before either kind, and a resumed page object
    // must still skip the fills. With 300 layers one page spans several buffers.
    for (int i = 0; i < 300; ++i) {
        DriverLayer l;
        l.layer.kind = i % 2 == 0 ? FMTLIB_PDF_LAYER_MASK : FMTLIB_PDF_LAYER_FILL;
        l.layer.color_space = i % 3 == 0 ? int32_t{FMTLIB_PDF_CS_GRAY} : int32_t{FMTLIB_PDF_CS_RGB};
        l.layer.compression = FMTLIB_PDF_COMP_FLATE;
        l.layer.bits = 1;
        l.layer.width = l.layer.placed_width = 8;
        l.layer.height = l.layer.placed_height = 8;
        l.layer.x = i, l.layer.y = 2 * i;
        // Wraps at 256, so layer 256 has the value 0 again; both runs get the same colours, which
        // is all the comparison needs.
        l.layer.fill[0] = static_cast<uint8_t>(i);
        if (l.layer.kind == FMTLIB_PDF_LAYER_MASK) l.data = deflate(Bytes(8, 0x3C));
        layered.layers.push_back(l);
    }
    std::vector<DriverPage> pages(1600, flate_page(1, 1, 72));
    // The layered page goes in as the fourth, between plain pages, so state left over from its
    // resumed steps would spoil the pages after it.
    pages.insert(pages.begin() + 3, layered);
    Bytes files[2];
    // The second capacity leaves 2500 bytes above the low-water mark, so the layer loops, the page
    // tree and other long steps have to yield again and again.
    const int32_t capacities[2] = {1436064, FMTLIB_PDF_MAKER_LOW_ROOM + 2500};
    for (int k = 0; k < 2; ++k) {
        TempDir dir;
        MakerDriver d(dir.path(), capacities[k]);
        ASSERT_EQ(d.write(DriverFile{}, pages), 0);
        files[k] = d.output();
        // The outside check runs on the first file alone; the second is covered by the byte
        // comparison at the end.
        if (k == 0) {
            EXPECT_EQ(pdf_check(dir, files[0]), "ok");
        }
    }
    // Makes sure the file is far larger than the 2500 spare bytes and that two empty outputs
    // cannot count as equal.
    EXPECT_GT(files[0].size(), 300000u);
    EXPECT_EQ(files[0], files[1]);
}

}  // namespace
