/*
 * Runs the page and image writers of a linearized PDF against real section files in a temporary
 * directory and compares the text they leave there. Each test starts a section driver, opens the
 * page state with a pages or first-page init, and calls a writer with the parts context built from
 * that driver and page. The section's stdio stream is then flushed and the file read back by path,
 * because the writers share that open stream and return only a status. The cases cover filter
 * entries, colour spaces, refusals, the image limit and the colours of filled areas.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::LpdfImage;
using fmtlib_testing::LpdfPage;
using fmtlib_testing::TempDir;

// Builds the string from the byte range, so zero bytes are kept and a search can go past binary
// stream data.
std::string text_of(const std::string& path) {
    const std::vector<uint8_t> b = fmtlib_testing::read_file(path);
    return std::string(b.begin(), b.end());
}

// A driver in the remaining section's page state.
struct LaterPage {
    // The directory is declared before the driver because the driver's initializer needs its path;
    // members are destroyed in reverse, so the driver goes before the directory does.
    TempDir dir;
    fmtlib_testing::LpdfSectionDriver driver{dir.path(), 3};
    L_PDF_PageParam page = fmtlib_testing::lpdf_test_page(2).param;
    // The page parameters hold a pointer to this field, so a test can change the image count after
    // construction, and the object must stay where it was built.
    int32_t count = 1;
    LaterPage() {
        // ASSERT macros expand to a return statement that a constructor cannot hold, so failures
        // here are recorded and the test carries on.
        EXPECT_EQ(driver.start(), 0);
        page.image_num = &count;
        EXPECT_EQ(FmtLib_L_PDF_Disk_PagesInit(0, driver.disk(), &page, &driver.counter()), 0);
    }
    std::string pages() {
        // Bytes still in the stdio buffer would be missing when the file is opened a second time
        // by name.
        std::fflush(driver.disk()->pages.fp);
        return text_of(dir.file("tmp_PAGES"));
    }
};

TEST(LinearizedImages, FiltersNameWhatTheDataWent) {
    struct Case {
        const char* what;
        uint32_t type, compression;
        // An image (type 1) is deflated when bg is 12 and a mask (type 2) when mask is 12. Several
        // rows set the other field to 12 to show that it is ignored, as "MMR mask" does with bg 12
        // and a plain filter.
        int32_t bg, mask;
        const char* text;  // from after the colour space to the stream
    };
    // PDF lists filters in decoding order, so FlateDecode comes first for data deflated last, and
    // its DecodeParms slot is null. K is 0 for one-dimensional fax coding (MH) and -1 for MMR.
    const Case cases[] = {
        {"MH image", 1, 100, 0, 0,
         "/Filter /CCITTFaxDecode /DecodeParms\n<<\n/K 0 /Columns 1728 /EndOfLine true\n>>\n>>\n"},
        {"deflated MH mask", 2, 100, 0, 12,
         "/ImageMask true\n/Filter [/FlateDecode /CCITTFaxDecode] /DecodeParms [null\n<<\n"
         "/K 0 /Columns 1728 /EndOfLine true\n>>\n]\n>>\n"},
        {"MMR mask", 2, 110, 12, 0,
         "/ImageMask true\n/Filter /CCITTFaxDecode /DecodeParms\n<<\n/K -1 /Columns "
         "1728\n>>\n>>\n"},
        {"deflated MMR image", 1, 110, 12, 0,
         "/Filter [/FlateDecode /CCITTFaxDecode] /DecodeParms [null\n<<\n/K -1 /Columns 1728\n"
         ">>\n]\n>>\n"},
        {"JBIG2 image", 1, 120, 0, 12, "/Filter /JBIG2Decode\n>>\n"},
        {"deflated JBIG2 mask", 2, 120, 0, 12, "/Filter [/FlateDecode /JBIG2Decode]\n>>\n"},
        {"deflated JPEG", 1, 300, 12, 0,
         "/BitsPerComponent 8\n/ColorSpace /DeviceGray\n"
         "/Filter [/FlateDecode /DCTDecode]\n>>\n"},
        {"JPEG", 1, 300, 0, 12, "/ColorSpace /DeviceGray\n/Filter /DCTDecode\n>>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaterPage p;
        p.page.bgComp = c.bg;
        p.page.maskComp = c.mask;
        L_PDF_ImageParam image{};
        image.object_type = c.type;
        image.width = 1728;
        image.data_width = 1728;
        image.data_height = 100;
        image.color_space = 0x10001;
        image.compression = c.compression;
        const L_PDF_PartsContext parts = p.driver.parts(p.page);
        ASSERT_EQ(FmtLib_L_PDF_Creator_Parts_ImageInit(0, &parts, &image), 0);
        const std::string text = p.pages();
        // Adding the stream keyword ties the match to the end of the dictionary, so an extra entry
        // after the filter would fail the case.
        EXPECT_NE(text.find(std::string(c.text) + "stream\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("/ImageMask") != std::string::npos, c.type == 2);
    }
}

TEST(LinearizedImages, ColourSpacesAndRefusals) {
    struct Case {
        const char* what;
        // The two archive values go to the document parameters and the others to the image. With
        // archive type 2, archive colour 1 gives a device space, 0 a calibrated one, and 5 no
        // colour space entry.
        uint32_t type, colour_space, compression, archive, archive_colour;
        int32_t bg;
        int result;
        const char* text;  // expected in the section, or "" for nothing written
    };
    const Case cases[] = {
        {"RGB", 1, 0x30004, 300, 0, 0, 0, 0, "/ColorSpace /DeviceRGB\n"},
        {"PDF/A device gray", 1, 0x10002, 100, 2, 1, 0, 0, "/ColorSpace /DeviceGray\n"},
        {"PDF/A calibrated gray", 1, 0x10001, 300, 2, 0, 0, 0,
         "/CalGray\n<<\n/WhitePoint [ 0.9505"},
        {"PDF/A calibrated RGB", 1, 0x30001, 300, 2, 0, 0, 0,
         "/Matrix [ 0.4124 0.2126 0.0193 0.3576 0.71519 0.1192 0.1805 0.0722 0.9505 ]\n>>\n]\n"},
        {"PDF/A other colour", 1, 0x30001, 300, 2, 5, 0, 0, "/BitsPerComponent 8\n/Filter"},
        {"unknown compression", 1, 0x10001, 200, 0, 0, 0, FMTLIB_L_PDF_ERR_ARGUMENT, ""},
        {"unknown colour space", 1, 0x40001, 300, 0, 0, 0, FMTLIB_L_PDF_ERR_ARGUMENT, ""},
        {"archive type 1", 1, 0x10001, 300, 1, 0, 0, FMTLIB_L_PDF_ERR_ARGUMENT, ""},
        {"JPEG background 5", 1, 0x10001, 300, 0, 0, 5, FMTLIB_L_PDF_ERR_ARGUMENT, ""},
        {"object type 4", 4, 0x10001, 300, 0, 0, 0, FMTLIB_L_PDF_ERR_ARGUMENT, ""},
        {"colour area", 3, 0x30004, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fmtlib_testing::LpdfSectionDriver driver(dir.path(), 3);
        ASSERT_EQ(driver.start(), 0);
        L_PDF_PageParam page = fmtlib_testing::lpdf_test_page(2).param;
        page.bgComp = c.bg;
        ASSERT_EQ(FmtLib_L_PDF_Disk_PagesInit(0, driver.disk(), &page, &driver.counter()), 0);
        // The context is pointed at a local document so that each case sets its own archive type;
        // it has to outlive both image calls.
        FileParam doc{};
        doc.pdf.archive_type = c.archive;
        doc.pdf.archive_color_space = c.archive_colour;
        L_PDF_PartsContext parts = driver.parts(page);
        parts.doc = &doc;
        L_PDF_ImageParam image{};
        image.object_type = c.type;
        image.color_space = c.colour_space;
        image.compression = c.compression;
        EXPECT_EQ(FmtLib_L_PDF_Creator_Parts_ImageInit(0, &parts, &image), c.result);
        // The end call follows a successful init. Object type 4 is the one refused case that also
        // makes it, to show that the end refuses the type with the same error.
        if (c.result == 0 || c.type == 4) {
            EXPECT_EQ(FmtLib_L_PDF_Creator_Parts_ImageEnd(0, &parts, &image, 0), c.result);
        }
        std::fflush(driver.disk()->pages.fp);
        const std::string text = text_of(dir.file("tmp_PAGES"));
        // The pages init has already run, so an empty file shows that neither it nor the image
        // calls wrote anything. The colour area passes this way too: both calls succeed without
        // output.
        if (*c.text == '\0') {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
        }
        if (c.archive_colour == 5) {
            EXPECT_EQ(text.find("/ColorSpace"), std::string::npos);
        }
    }
}

TEST(LinearizedImages, ImageThatWritesNoObjectsFailsItsPage) {
    TempDir dir;
    fmtlib_testing::LpdfSectionDriver d(dir.path(), 3);
    ASSERT_EQ(d.start(), 0);
    LpdfPage page = fmtlib_testing::lpdf_test_page(2);
    page.param.compression = 100;
    LpdfImage fill;
    fill.param.object_type = FMTLIB_L_PDF_OBJ_FILL;
    fill.param.color_space = 0x30004;
    // The fill goes in front of the real image, so the object number the page reserved for the
    // first image is taken by the second.
    page.images.insert(page.images.begin() + 0, fill);
    page.image_count = static_cast<int32_t>(page.images.size()) + 1;
    // The page object named images 2 and 4; the second image really took 2, so nothing of the
    // page end is written.
    EXPECT_EQ(d.later_page(page), FMTLIB_L_PDF_ERR_ARGUMENT);
    std::fflush(d.disk()->pages.fp);
    const std::string text = text_of(dir.file("tmp_PAGES"));
    EXPECT_NE(text.find("/Im2 2 0 R\n/Im4 4 0 R\n"), std::string::npos);
    // Do is the PDF operator that paints an image, so its absence shows that the page's content
    // was not written although its resource list was.
    EXPECT_EQ(text.find(" Do\n"), std::string::npos);
    EXPECT_EQ(d.counter().number, 4u);
}

TEST(LinearizedImages, PageOfMoreImagesThanTheTablesRefused) {
    // These values sit on either side of the limit. Image k is named and numbered 2k, so the last
    // of 522 is Im1044 with object 1044.
    for (const int32_t images : {522, 523}) {
        LaterPage p;
        p.count = images;
        const L_PDF_PartsContext parts = p.driver.parts(p.page);
        const int r = FmtLib_L_PDF_Creator_Parts_PagesInit(0, p.driver.disk(), &parts.buffers.work,
                                                           &p.driver.counter(), &p.page);
        EXPECT_EQ(r, images == 522 ? 0 : FMTLIB_L_PDF_ERR_ARGUMENT);
        // The closing brackets in the pattern make Im1044 the last entry of the list, not just one
        // of its entries.
        EXPECT_EQ(p.pages().find("/Im1044 1044 0 R\n>>\n>>\n") != std::string::npos, images == 522);
    }
}

TEST(LinearizedContent, FillColoursOfColourAreas) {
    TempDir dir;
    fmtlib_testing::LpdfSectionDriver d(dir.path(), 1);
    ASSERT_EQ(d.start(), 0);
    ASSERT_EQ(d.trailer(), 0);
    L_PDF_PageParam page = fmtlib_testing::lpdf_test_page(1).param;
    int32_t count = 3;
    page.image_num = &count;
    page.ocr = 0;
    ASSERT_EQ(FmtLib_L_PDF_Disk_FirstPageInit(0, d.disk(), &page, &d.counter()), 0);
    L_PDF_PageImageList list{};
    // The first two are luma with two chroma values centred on 128: 255, 128, 128 is white, while
    // 0, 128, 255 gives red 1.402 * 127 / 255 = 0.6983 and negative green, clamped to 0. The third
    // is gray, 51 / 255 = 0.2.
    const uint32_t colours[3][3] = {{255, 128, 128}, {0, 128, 255}, {51, 0, 0}};
    const uint32_t spaces[3] = {0x30004, 0x30004, 0x10001};
    for (int k = 0; k < 3; ++k) {
        list.object_type[k] = FMTLIB_L_PDF_OBJ_FILL;
        list.width[k] = 300;
        list.height[k] = 150;
        list.color_space[k] = spaces[k];
        // The list is indexed by component first and by image second, the reverse of the local
        // table.
        for (int c = 0; c < 3; ++c) list.color[c][k] = colours[k][c];
    }
    list.count = 3;
    const uint32_t objects[3] = {};
    const L_PDF_PartsContext parts = d.parts(page);
    ASSERT_EQ(FmtLib_L_PDF_Creator_Parts_PageEnd(0, &parts, &list, nullptr, nullptr, objects), 0);
    std::fflush(d.disk()->firstpage.fp);
    const std::string text = text_of(dir.file("tmp_FIRSTPAGE"));
    // 300 by 150 pixels become 72 by 36 points, which is 300 pixels to the inch.
    EXPECT_NE(text.find("q\n1.0000 1.0000 1.0000 rg\n1 i\n0 0 72.00 36.00 re\nf\nQ\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("q\n0.6983 0.0000 0.0000 rg\n"), std::string::npos);
    EXPECT_NE(text.find("q\n0.2000 g\n"), std::string::npos);
    // A colour space the fill cannot show fails the page end.
    list.color_space[1] = 0x10002;
    EXPECT_EQ(FmtLib_L_PDF_Creator_Parts_PageEnd(0, &parts, &list, nullptr, nullptr, objects),
              FMTLIB_L_PDF_ERR_SPACE);
}

}  // namespace
