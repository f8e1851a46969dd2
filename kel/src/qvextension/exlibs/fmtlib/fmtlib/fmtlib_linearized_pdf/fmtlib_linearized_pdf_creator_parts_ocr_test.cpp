/*
 * Feeds small hand-written OCR-text files to the OCR text writer and compares the bytes and result
 * codes that come out. navo() builds the text of such a file; ocr_stream() stores it in a
 * temporary directory, reads its parameters, runs the writer on the remaining records and reads
 * the section file back. The tests then look for operators in the cut-out stream or in the whole
 * section. Expected coordinates follow from 300 dpi, where one pixel is 0.24 points.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::TempDir;

// Filled in for failed runs too, so a test can check what was written before the error.
struct OcrResult {
    int result = 0;
    std::string stream;  // the text stream's data
    std::string section;
};

// One OCR text stream of a 300 dpi page of 2480 x 3508 pixels from the OCR-text file `navo`,
// written as page 2's text stream; text compression 0 keeps it readable.
OcrResult ocr_stream(const std::string& navo, int32_t lang) {
    TempDir dir;
    fmtlib_testing::LpdfSectionDriver driver(dir.path(), 3);
    EXPECT_EQ(driver.start(), 0);
    L_PDF_PageParam page = fmtlib_testing::lpdf_test_page(2).param;
    page.ocr = 1;
    page.lang = lang;
    EXPECT_EQ(FmtLib_L_PDF_Disk_PagesInit(0, driver.disk(), &page, &driver.counter()), 0);
    const std::string path = dir.file("page.navo");
    fmtlib_testing::write_file(path, std::vector<uint8_t>(navo.begin(), navo.end()));
    FILE* file = std::fopen(path.c_str(), "rb");
    FMTLIBMpParam params{};
    uint32_t status = 0;
    // Has to come before the writer: it consumes the head of the file and leaves the records to be
    // read.
    EXPECT_EQ(FmtLibNavoGetParameter(file, &params, &status), 0);
    const L_PDF_PartsContext parts = driver.parts(page);
    OcrResult out;
    out.result = FmtLib_L_PDF_Creator_Parts_OcrText(0, &parts, &params, file);
    std::fclose(file);
    // The section is read back by path, so bytes still held in the stream's buffer would be
    // missing without the flush.
    std::fflush(driver.disk()->pages.fp);
    const std::vector<uint8_t> bytes = fmtlib_testing::read_file(dir.file("tmp_PAGES"));
    out.section.assign(bytes.begin(), bytes.end());
    const std::size_t start = out.section.find("stream\r\n");
    const std::size_t end = out.section.find("\r\nendstream");
    // The 8 skipped characters are "stream" with its line end. After a failure there is no
    // "endstream", and everything up to the end of the section is taken.
    if (start != std::string::npos) {
        out.stream = out.section.substr(
            start + 8, end == std::string::npos ? std::string::npos : end - start - 8);
    }
    return out;
}

// The default fonts are both of size 10: font 0 runs across and font 1 down. Tests pass their own
// font lines to leave one out.
std::string navo(const std::string& rotate, const std::string& records,
                 const std::string& fonts = "F;0,10,0,0,0,\"H\"\nF;1,10,0,0,1,\"H\"\n") {
    return "V;1,0\nR;" + rotate + "\nS;0\nL;CP1252,EN\n" + fonts + records;
}

// A line record adds no operator, so just the opening and closing remain: 3 + 9 + 5 + 3 = 20
// bytes, the number expected in the length object.
TEST(LinearizedOcrText, LineRecordOnly) {
    const OcrResult r = ocr_stream(navo("0", "G;\n"), 0x1);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.stream, "BT\n/F0 1 Tf\n3 Tr\nET\n");
    EXPECT_NE(r.section.find("1 0 obj\n<<\n/Length 2 0 R\n>>\nstream\r\n"), std::string::npos);
    EXPECT_NE(r.section.find("endstream\nendobj\n2 0 obj\n20\nendobj\n"), std::string::npos);
}

// The offsets are the page size in points: 2480 pixels give 595.20 and 3508 give 841.92. The minus
// signs before zeros are part of the expected text.
TEST(LinearizedOcrText, RotationOpensWithAMatrix) {
    struct Case {
        const char* rotate;
        const char* head;
    };
    const Case cases[] = {
        {"90", "q\n0.00 1.00 -1.00 0.00 595.20 0.00 cm\nBT\n"},
        {"180", "q\n-1.00 0.00 -0.00 -1.00 595.20 841.92 cm\nBT\n"},
        {"270", "q\n-0.00 -1.00 1.00 -0.00 0.00 841.92 cm\nBT\n"},
    };
    for (const Case& c : cases) {
        const OcrResult r = ocr_stream(navo(c.rotate, "G;\n"), 0x1);
        ASSERT_EQ(r.result, 0) << c.rotate;
        // rfind from position 0 matches at the very start or not at all, so this is a prefix
        // check.
        EXPECT_EQ(r.stream.rfind(c.head, 0), 0u) << r.stream;
        EXPECT_EQ(r.stream.substr(r.stream.size() - 5), "ET\nQ\n") << c.rotate;
    }
}

// A W record holds left, top, right, bottom, baseline, length and text. In the downward cases the
// box is 300 pixels or 72 points high and the text 2000 thousandths at size 10, or 20 points,
// which gives the scale 3.60; the baseline is the box middle, 36 points.
TEST(LinearizedOcrText, StringsStretchOverTheirBoxes) {
    struct Case {
        const char* what;
        int32_t lang;
        std::string records;
        std::string matrix;  // the text matrix line of the last string
    };
    const Case cases[] = {
        // Widths 667 + 667 at size 10: 13.34 points over a 72-point box; a string before the
        // first line record takes its baseline from b as after a line.
        {"AB in code page 1252", 0x1, "W;0,100,300,160,150,2,AB\n",
         "5.40 0 0 1 0.00 805.92 Tm\n(AB) Tj\n"},
        {"baseline from the box before any line", 0x1, "W;0,100,300,160,0,2,AB\n",
         "5.40 0 0 1 0.00 803.52 Tm\n"},
        {"baseline from the box after a line", 0x1, "G;\nW;0,100,300,160,0,2,AB\n",
         "5.40 0 0 1 0.00 803.52 Tm\n"},
        {"baseline from b", 0x1, "G;\nW;0,100,300,160,150,2,AB\n", "5.40 0 0 1 0.00 805.92 Tm\n"},
        // One two-byte and one one-byte character: 1500 thousandths across, 2000 down.
        {"Shift-JIS across", 0x800000,
         "W;0,100,300,160,150,3,\x82\xA0"
         "A\n",
         "4.80 0 0 1 0.00 805.92 Tm\n"},
        {"Shift-JIS down", 0x800000,
         "C;1\nG;\nW;0,100,300,400,0,3,\x82\xA0"
         "A\n",
         "1 0 0 3.60 36.00 817.92 Tm\n"},
        // A lead byte that ends the text counts as one byte.
        {"lead byte last, across", 0x800000, "W;0,100,300,160,150,2,A\x82\n",
         "7.20 0 0 1 0.00 805.92 Tm\n"},
        {"lead byte last, down", 0x800000, "C;1\nW;0,100,300,400,0,2,A\x82\n",
         "1 0 0 3.60 36.00 817.92 Tm\n"},
        {"escaped text", 0x1, "W;0,100,300,160,150,3,(\\)\n", " Tm\n(\\(\\\\\\)) Tj\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OcrResult r = ocr_stream(navo("0", c.records), c.lang);
        ASSERT_EQ(r.result, 0);
        EXPECT_NE(r.stream.find(c.matrix), std::string::npos) << r.stream;
        // A division by a zero width would show up as this word in the matrix.
        EXPECT_EQ(r.stream.find("inf"), std::string::npos);
    }
}

// A refused record ends the run, while the text of earlier records stays in the section.
TEST(LinearizedOcrText, RecordsRefused) {
    struct Case {
        const char* what;
        std::string file;
        int result;
        const char* written;  // text already in the stream
    };
    const Case cases[] = {
        {"colour record", navo("0", "W;0,100,300,160,150,2,AB\nO;2,255,0,0\n"), -103, "(AB) Tj\n"},
        // No font 0: the string has no width at size 0.
        {"zero width", navo("0", "W;0,100,300,160,150,2,AB\n", "F;1,10,0,0,0,\"H\"\n"), -103,
         "3 Tr\n"},
        {"font without a size", navo("0", "C;7\nW;0,100,300,160,150,2,AB\n"),
         FMTLIB_L_PDF_ERR_SPACE, "3 Tr\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OcrResult r = ocr_stream(c.file, 0x1);
        EXPECT_EQ(r.result, c.result);
        EXPECT_NE(r.section.find(c.written), std::string::npos) << r.section;
        EXPECT_EQ(r.section.find("nan"), std::string::npos);
        EXPECT_EQ(r.section.find("inf"), std::string::npos);
    }
    // This language value leads to no character set with a width calculation, so the string is
    // refused although its record is well formed.
    EXPECT_EQ(ocr_stream(navo("0", "W;0,100,300,160,150,2,AB\n"), 0x3).result,
              FMTLIB_L_PDF_ERR_SPACE);
}

}  // namespace
