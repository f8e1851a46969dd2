// PDF/A-1b files with an invisible text layer, through the writer's public calls: the
// single-byte text in the embedded face keeps the claim (judged by the black-box check), text
// without the face or in a CJK font drops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::TempDir;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 850, kHeight = 1100, kDpi = 100;

// One run: the text file handed to the writer, the language value and font choice that go with it,
// and the two results expected from the finished PDF.
struct Case {
    const char* name;
    const char* navo;  // the page's OCR text file
    uint32_t lang;
    bool font;
    const char* words;  // what pdftotext reads
    bool claimed;
};

// One white page with the case's text layer; the path of the written file.
std::string write_file(const TempDir& dir, const Case& c) {
    // The parameter block gets bare pointers into icc and font, so both are declared before the
    // driver and outlive it; the same goes for out, which the driver's callback captures by
    // reference and appends to.
    const Bytes icc = fmtlib_testing::srgb_profile();
    const Bytes font = fmtlib_testing::text_font_program();
    Bytes out;
    fmtlib_testing::PdfCallDriver d(
        dir.path(), [&](const uint8_t* b, uint32_t n) { out.insert(out.end(), b, b + n); });
    // The ampersand has to be escaped in XML, so this title also puts the XMP metadata to the
    // test; the final 0 ends the string.
    const uint16_t title[] = {'A', '&', 'B', 0};
    const auto archive = [&](FMTLIBPdfFileParam& f) {
        f.title = title;
        f.archive_type = 2;
        f.archive_color_space = 1;
        f.icc_data = icc.data();
        f.icc_length = static_cast<uint32_t>(icc.size());
        if (c.font) {
            f.font_data = font.data();
            f.font_length = static_cast<uint32_t>(font.size());
        }
    };
    EXPECT_EQ(d.start_file("scan", 1707440700u, archive), 0u);
    const std::string navo = dir.file("page.navo");
    const std::string text = c.navo;
    fmtlib_testing::write_file(navo, Bytes(text.begin(), text.end()));
    // Value-initialised, so the fields not named below are zero. 850 by 1100 pixels at 100 dpi
    // make a page of 8.5 by 11 inches.
    FMTLIBPdfPageParam page{};
    page.width = kWidth;
    page.height = kHeight;
    page.channels = 1;
    page.bits = 8;
    page.color = 1;
    page.comp = 7;
    page.x_resolution = page.y_resolution = kDpi;
    page.ocr = 1;
    page.ocr_file = navo.c_str();
    page.ocr_lang = c.lang;
    EXPECT_EQ(d.add_page(page, fmtlib_testing::gray_jpeg(dir.path(), kWidth, kHeight, false)), 0u);
    EXPECT_EQ(d.end_file(), 0u);
    const std::string path = dir.file("a.pdf");
    // Written only after end_file, when the callback has delivered the last bytes.
    fmtlib_testing::write_file(path, out);
    return path;
}

TEST(FmtLibPdfPdfA, TextLayersKeepTheClaimOnlyInTheEmbeddedFace) {
    // The number before each word is its length in bytes, not characters: 4 for Café in CP1252, 6
    // for three Japanese characters of two bytes each in SJIS. The d of Łódź is spelled \x64
    // because a hex escape takes in every hex digit that follows, so \xf3d would be read as one
    // escape.
    const Case cases[] = {
        {"Western",
         "V;1,0\nR;0\nS;0\nL;CP1252,EN\nF;1,40,0,0,0,\"H\"\nC;1\n"
         "W;100,200,300,240,240,4,Caf\xe9\n",
         1, true, "Café", true},
        {"Central European",
         "V;1,0\nR;0\nS;0\nL;CP1250,PL\nF;1,40,0,0,0,\"H\"\nC;1\n"
         "W;100,200,300,240,240,4,\xa3\xf3\x64\x9f\n",
         0x100, true, "Łódź", true},
        {"no face",
         "V;1,0\nR;0\nS;0\nL;CP1252,EN\nF;1,40,0,0,0,\"H\"\nC;1\n"
         "W;100,200,300,240,240,4,Caf\xe9\n",
         1, false, "Café", false},
        {"Japanese",
         "V;1,0\nR;0\nS;0\nL;SJIS,JA\nF;1,40,0,0,0,\"MM\"\nC;1\n"
         "W;100,200,400,240,240,6,\x93\xfa\x96\x7b\x8c\xea\n",
         0x800000, true, "日本語", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = write_file(dir, c);
        EXPECT_EQ(fmtlib_testing::check_pdf_file(path), "ok");
        EXPECT_EQ(fmtlib_testing::claims_pdfa(path), c.claimed);
        // The dash sends the text to standard output. A search is used instead of equality because
        // pdftotext adds line and page breaks around the word.
        const std::string words = fmtlib_testing::run_command("pdftotext " + path + " -");
        EXPECT_NE(words.find(c.words), std::string::npos) << words;
    }
}

}  // namespace
