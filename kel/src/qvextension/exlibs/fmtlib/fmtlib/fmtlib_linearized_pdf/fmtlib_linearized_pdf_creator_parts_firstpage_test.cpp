/*
 * Compares page 1's document objects with their expected text for unsigned, unencrypted documents.
 * The FirstPage fixture writes page 2 and the trailer section, opens the first-page section and
 * calls the part under test directly, so a test adjusts the page parameters, calls write() and
 * then reads the section. Blank fields are checked twice, as spaces in the text and as entries of
 * the disk's slot table. Font streams are additionally checked by a Python script that reads the
 * section files themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::LpdfPage;
using fmtlib_testing::LpdfSectionDriver;
using fmtlib_testing::TempDir;

// A two-page document up to page 1's document objects: page 2 (objects 1 to 6) and the trailer
// section (page tree 7, information 8) are written, so the section starts at object 9.
struct FirstPage {
    TempDir dir;
    LpdfSectionDriver driver{dir.path(), 2};
    LpdfPage page = fmtlib_testing::lpdf_test_page(1);

    // Starts from a page without OCR text, so tests of the fonts switch it on themselves. The
    // image count is read through a pointer into this fixture; a test can change `image_count` at
    // any time before write(), but the fixture must not be copied.
    FirstPage() {
        page.param.ocr = 0;
        page.navo.clear();
        page.param.image_num = &page.image_count;
    }
    // Returns the first result that is not 0. Page 2 is a separate page with its own parameters,
    // so values a test puts into `page` do not affect it.
    int write() {
        LpdfPage later = fmtlib_testing::lpdf_test_page(2);
        int r = driver.start();
        if (r == 0) r = driver.later_page(later);
        if (r == 0) r = driver.trailer();
        // The first-page section must be opened on the disk, with the same counter, before its
        // objects are written.
        if (r == 0)
            r = FmtLib_L_PDF_Disk_FirstPageInit(0, driver.disk(), &page.param, &driver.counter());
        if (r != 0) return r;
        const L_PDF_PartsContext p = driver.parts(page.param);
        return FmtLib_L_PDF_Creator_Parts_FirstPageInit(
            0, driver.disk(), p.flate, p.enc, driver.sig, &p.buffers.work, &p.buffers.comp,
            &p.buffers.enc, &driver.counter(), &driver.file(), &page.param, driver.page_tree());
    }
    std::string text() const { return driver.section("tmp_FIRSTPAGE"); }
};

TEST(LinearizedFirstPage, CatalogAndPageObjectOnly) {
    FirstPage f;
    ASSERT_EQ(f.write(), 0);
    // 9 is left for the linearization dictionary.
    EXPECT_EQ(f.driver.counter().number, 12u);
    EXPECT_EQ(f.text(),
              "10 0 obj\n<<\n/Type /Catalog\n/Pages 7 0 R\n>>\nendobj\n"
              "11 0 obj\n<<\n/Type /Page\n/MediaBox [ 0.00 0.00 595.20 841.92 ]\n/Contents [ " +
                  std::string(31, ' ') + "\n/Parent 7 0 R\n/Rotate " + std::string(14, ' ') +
                  "\n/Resources\n<<\n/ProcSet [ /PDF /ImageC ]\n/XObject\n<<\n/Im" +
                  std::string(25, ' ') + "\n>>\n>>\n>>\nendobj\n");
    const L_PDF_Disk* disk = f.driver.disk();
    EXPECT_EQ(disk->numbers.catalog_number, 10u);
    EXPECT_EQ(disk->numbers.first_page_number, 11u);
    // The field's offset within the section: the catalog object takes 50 bytes, and the page
    // object has 9 + 3 + 12 + 38 + 12 = 74 bytes up to and including "/Contents [ ".
    EXPECT_EQ(disk->adjust.slots.single[17].position, 124u);
    EXPECT_EQ(disk->adjust.slots.single[19].width, 14u);
    // The catalog is not among the first page's shared objects.
    EXPECT_EQ(disk->hint.fp_count, 1u);
}

TEST(LinearizedFirstPage, MediaBoxAndImageFields) {
    struct Case {
        int32_t xdim, ydim;
        int32_t compression;
        int32_t images;  // as the creator leaves the count
        const char* box;
        uint32_t fields;
    };
    // Dimensions are in hundredths of a millimetre: 21000 is 210 mm, and 210 / 25.4 * 72 gives
    // 595.28 points. A size of 50 would be 1.42 points and is raised to 3.00; 600000 would be
    // about 17008 and is held at 14400.00. Zero dimensions give the default page's 595.20 by
    // 841.92. With compression 101 a count of 3 gives only two image fields, with 100 all three.
    for (const Case c :
         {Case{0, 0, 7, 1, "595.20 841.92", 1}, Case{50, 600000, 7, 1, "3.00 14400.00", 1},
          Case{21000, 29700, 101, 3, "595.28 841.89", 2}, Case{0, 0, 100, 3, "595.20 841.92", 3}}) {
        SCOPED_TRACE(c.box);
        FirstPage f;
        f.page.param.page_xdim = c.xdim;
        f.page.param.page_ydim = c.ydim;
        f.page.param.compression = c.compression;
        f.page.image_count = c.images;
        ASSERT_EQ(f.write(), 0);
        const std::string t = f.text();
        EXPECT_NE(t.find(std::string("/MediaBox [ 0.00 0.00 ") + c.box + " ]\n"),
                  std::string::npos);
        // Each "/Im" field registers one image slot, so this counts the names in /XObject.
        EXPECT_EQ(f.driver.disk()->adjust.slots.image_count, c.fields);
    }
}

TEST(LinearizedFirstPage, OcrTextFonts) {
    struct Case {
        int32_t lang;
        uint32_t objects;  // after the page object
        bool pair;
    };
    // The single font brings three objects: font 12, its ToUnicode stream 13 and that stream's
    // length 14. The pair brings four: fonts 12 and 13, one descendant font 14 that both share,
    // and its descriptor 15.
    for (const Case c : {Case{0x1, 3, false}, Case{0x800000, 4, true}}) {
        SCOPED_TRACE(c.lang);
        FirstPage f;
        f.page.param.ocr = 1;
        f.page.param.lang = c.lang;
        f.page.param.textComp = 12;
        ASSERT_EQ(f.write(), 0);
        EXPECT_EQ(f.driver.counter().number, 12u + c.objects);
        const std::string t = f.text();
        // The text field leaves room for the second reference; /F0 also closes /Font.
        EXPECT_NE(t.find("/Contents [ " + std::string(45, ' ') + "\n"), std::string::npos);
        EXPECT_NE(t.find("/ProcSet [ /PDF /ImageC /Text ]\n/Font\n<<\n/F0 " + std::string(36, ' ') +
                         "\n/XObject\n"),
                  std::string::npos);
        const L_PDF_Slot& fonts = f.driver.disk()->adjust.slots.font[0];
        // The slot remembers the numbers for the /F0 field on the page: the first font, and the
        // second one or 0 when there is none.
        EXPECT_EQ(fonts.value, 12u);
        EXPECT_EQ(fonts.value2, c.pair ? 13u : 0u);
        if (c.pair) {
            EXPECT_NE(t.find("12 0 obj\n<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /"),
                      std::string::npos);
            EXPECT_NE(t.find("/DescendantFonts [ 14 0 R ]\n>>\nendobj\n13 0 obj\n"),
                      std::string::npos);
            EXPECT_NE(t.find("/DescendantFonts [ 14 0 R ]\n>>\nendobj\n14 0 obj\n"),
                      std::string::npos);
            // The /W array uses ranges: character identifiers 231 to 324 and 631 are 500 wide, and
            // /DW gives all others 1000.
            EXPECT_NE(
                t.find("/FontDescriptor 15 0 R\n/CIDSystemInfo\n<<\n/Registry (Adobe)\n"
                       "/Ordering (Japan1)\n/Supplement 2\n>>\n/W [\n231 324 500 \n631 631 500 \n"
                       "]\n/DW 1000\n>>\nendobj\n15 0 obj\n<<\n/Type /FontDescriptor\n"),
                std::string::npos);
            EXPECT_NE(t.find("/FontBBox [ 0 -137 1000 859 ]\n"), std::string::npos);
            EXPECT_NE(t.find("/StemV 69\n/StemH 34\n/XHeight 450\n>>\nendobj\n"),
                      std::string::npos);
        } else {
            EXPECT_NE(t.find("12 0 obj\n<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n"
                             "/Encoding\n<<\n/Type /Encoding\n/BaseEncoding /WinAnsiEncoding\n"
                             "/Differences [ "),
                      std::string::npos);
            // The widths cover codes 16 to 255, so the array stands for 240 characters.
            EXPECT_NE(t.find(" ]\n>>\n/ToUnicode 13 0 R\n/FirstChar 16\n/LastChar 255\n/Widths [ "),
                      std::string::npos);
            // The length is an object of its own, number 14, written after the stream.
            EXPECT_NE(t.find("13 0 obj\n<<\n/Filter /FlateDecode\n/Length 14 0 R\n>>\nstream\r\n"),
                      std::string::npos);
        }
    }
}

TEST(LinearizedFirstPage, CheckedSectionsAndRefusals) {
    // The CMap's length object matches its deflated stream, checked outside.
    {
        FirstPage f;
        f.page.param.ocr = 1;
        f.page.param.textComp = 12;
        ASSERT_EQ(f.write(), 0);
        f.text();  // flushes the open sections
        int status = -1;
        // The script is given the whole directory and must print exactly "checked"; any other
        // output fails the comparison.
        const std::string out = fmtlib_testing::run_python_file(
            "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/lpdf_sections_check.py", f.dir.path(),
            &status);
        EXPECT_EQ(out, "checked\n");
    }
    struct Case {
        const char* name;
        int32_t lang;
        uint32_t xres;
        int result;
    };
    // OCR text is switched on for both cases because the fixture turns it off. An unknown language
    // and a missing resolution are told apart by their codes.
    for (const Case c : {Case{"unknown language", 0x3, 300, FMTLIB_L_PDF_ERR_SPACE},
                         Case{"no resolution", 0x1, 0, FMTLIB_L_PDF_ERR_ARGUMENT}}) {
        SCOPED_TRACE(c.name);
        FirstPage f;
        f.page.param.ocr = 1;
        f.page.param.lang = c.lang;
        f.page.param.xres = c.xres;
        EXPECT_EQ(f.write(), c.result);
    }
}

}  // namespace
