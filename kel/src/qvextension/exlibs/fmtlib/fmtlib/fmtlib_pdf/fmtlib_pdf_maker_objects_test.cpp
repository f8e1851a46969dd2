// Whole plain files from the maker: the page objects of a scan, the document objects around
// them, and the limits and failures of the page and document steps.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_maker_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::DriverFile;
using fmtlib_testing::DriverPage;
using fmtlib_testing::MakerDriver;
using fmtlib_testing::TempDir;
using Bytes = std::vector<uint8_t>;

// Writes complete files through MakerDriver into a temporary directory and compares the output
// with the expected PDF text. object() cuts single objects out of the file by number, so the
// expectations depend on the order in which the maker hands numbers out: the first image takes 25,
// and a page with one image uses five numbers. A change in that order or in the spacing of a line
// shows up here as a failed comparison.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The payload is a repeated byte and no real JPEG, which suffices because the maker is expected to
// pass the data through unchanged.
DriverPage jpeg_page(int32_t width, int32_t height, int32_t dpi, int32_t cs, std::size_t n) {
    return fmtlib_testing::single_image_page(width, height, dpi, FMTLIB_PDF_COMP_DCT, cs, 8,
                                             Bytes(n, 0x5A));
}

// Everything from "n 0 obj" up to and including its "endobj".
std::string object(const std::string& file, int n) {
    // The leading newline keeps a search for object 5 from stopping inside "25 0 obj". It also
    // means that an object is found only when a line end precedes it.
    const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
    const std::size_t at = file.find(head);
    if (at == std::string::npos) return "";
    const std::size_t end = file.find("endobj\n", at);
    // Drops that newline and adds the 7 characters of "endobj\n". With the head at 100 and the end
    // at 150, 56 characters from 101 are returned.
    return file.substr(at + 1, end + 7 - at - 1);
}

// Follows one page through numbers 25 to 29: image, image length, content, content length and
// page. The sizes come from the scan: 2480 x 72 / 300 is 595.20 points and 3508 x 72 / 300 is
// 841.92.
TEST(FmtLibPdfMakerObjects, ColourJpegPageMatchesTheScanRoadLineForLine) {
    TempDir dir;
    MakerDriver d(dir.path());
    ASSERT_EQ(d.write(DriverFile{}, {jpeg_page(2480, 3508, 300, FMTLIB_PDF_CS_YCC, 1000)}), 0);
    const std::string file = text(d.output());
    // The header takes 15 bytes, 9 for the version line and 6 for the binary comment, so object 1
    // must start at offset 15.
    EXPECT_EQ(file.substr(0, 15), "%PDF-1.3\n%\xE2\xE3\xCF\xD3\n");
    EXPECT_EQ(file.substr(15, 8), "1 0 obj\n");
    const std::string image = object(file, 25);
    const std::string head =
        "25 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width 2480\n/Height 3508\n"
        "/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n/Filter /DCTDecode\n/Length 26 0 R\n>>\n"
        "stream\n";
    EXPECT_EQ(image.substr(0, head.size()), head);
    EXPECT_EQ(image.substr(head.size(), 1000), std::string(1000, 0x5A));
    EXPECT_EQ(image.substr(head.size() + 1000), "\nendstream\nendobj\n");
    EXPECT_EQ(object(file, 26), "26 0 obj\n1000\nendobj\n");
    EXPECT_EQ(object(file, 27),
              "27 0 obj\n<<\n/Length 28 0 R\n>>\nstream\nq\n595.20 0 0 841.92 0.00 0.00 cm\n"
              "/Im25 Do\nQ\n\nendstream\nendobj\n");
    // Counts the content from "q" through the newline after "Q": 2 + 31 + 9 + 2 = 44. The newline
    // in front of "endstream" is not included.
    EXPECT_EQ(object(file, 28), "28 0 obj\n44\nendobj\n");
    EXPECT_EQ(object(file, 29),
              "29 0 obj\n<<\n/Type /Page\n/MediaBox [ 0.00 0.00 595.20 841.92 ]\n"
              "/Contents [ 27 0 R ]\n/Parent 3 0 R\n/Rotate 0\n/Resources <<\n"
              "/ProcSet [ /PDF /ImageC ]\n/XObject <<\n/Im25 25 0 R\n>>\n>>\n>>\nendobj\n");
    EXPECT_EQ(object(file, 2), "2 0 obj\n<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj\n");
    EXPECT_EQ(object(file, 3),
              "3 0 obj\n<<\n/Type /Pages\n/Count 1\n/Kids [ 29 0 R ]\n>>\nendobj\n");
    // One subsection of 30 entries: 4 to 24 free with generation 00000, each 20 bytes.
    const std::size_t xref = file.find("xref\n0 30\n0000000000 65535 f\r\n");
    ASSERT_NE(xref, std::string::npos);
    // The searched text is 30 bytes long: 5 for "xref", 5 for the subsection line and 20 for entry
    // 0. The remaining 29 entries follow directly.
    const std::string entries = file.substr(xref + 30, 29 * 20);
    for (int n = 1; n <= 29; ++n) {
        const std::string e = entries.substr((n - 1) * 20, 20);
        const bool reserved_unused = n >= 4 && n <= 24;
        // The first 10 characters of an entry are its offset; the rest holds generation, state and
        // line end.
        EXPECT_EQ(e.substr(10), reserved_unused ? " 00000 f\r\n" : " 00000 n\r\n") << n;
        if (!reserved_unused) {
            // Searching backwards from position 0 can match only there, so this checks that the
            // object was found and starts with its number.
            EXPECT_EQ(object(file, n).rfind(std::to_string(n) + " 0 obj", 0), 0u);
            // Follows the offset in the entry and expects the object's head exactly there. The 6
            // is the length of " 0 obj", so for object 29 eight characters are compared.
            EXPECT_EQ(file.compare(std::stoul(e.substr(0, 10)), std::to_string(n).size() + 6,
                                   std::to_string(n) + " 0 obj"),
                      0)
                << n;
        }
    }
    // The trailer has to follow the last entry without a gap, and its size is one more than the
    // highest object number.
    EXPECT_EQ(file.substr(xref + 30 + 29 * 20),
              "trailer\n<<\n/Size 30\n/Root 2 0 R\n/Info 1 0 R\n>>\nstartxref\n" +
                  std::to_string(xref) + "\n%%EOF\n");
    EXPECT_EQ(d.maker().object.file_size, file.size());
}

// The second page continues the numbering of the first: its image is 30 and its page object 34,
// which makes the size 35. The pages differ in compression and depth to cover both gray filters.
TEST(FmtLibPdfMakerObjects, GrayAndBilevelPagesAndTwoPageNumbering) {
    TempDir dir;
    MakerDriver d(dir.path());
    DriverPage gray = jpeg_page(2480, 3508, 300, FMTLIB_PDF_CS_GRAY, 10);
    DriverPage g4 = fmtlib_testing::single_image_page(2480, 3508, 300, FMTLIB_PDF_COMP_G4,
                                                      FMTLIB_PDF_CS_GRAY, 1, Bytes(10, 1));
    ASSERT_EQ(d.write(DriverFile{}, {gray, g4}), 0);
    const std::string file = text(d.output());
    EXPECT_NE(object(file, 25).find("/ColorSpace /DeviceGray\n/Filter /DCTDecode\n"),
              std::string::npos);
    EXPECT_NE(object(file, 29).find("/ProcSet [ /PDF /ImageB ]\n"), std::string::npos);
    // A negative K selects Group 4 coding in the fax filter, and the column count has to equal the
    // image width for the data to decode.
    EXPECT_NE(object(file, 30).find("/BitsPerComponent 1\n/ColorSpace /DeviceGray\n"
                                    "/Filter /CCITTFaxDecode\n/DecodeParms << /K -1 /Columns "
                                    "2480 >>\n/Length 31 0 R\n"),
              std::string::npos);
    EXPECT_NE(object(file, 34).find("/Im30 30 0 R\n"), std::string::npos);
    // The kids are listed in page order, each by the number of its page object.
    EXPECT_NE(object(file, 3).find("/Count 2\n/Kids [ 29 0 R 34 0 R ]\n"), std::string::npos);
    EXPECT_NE(file.find("/Size 35\n"), std::string::npos);
    // A plain file is expected to carry no file identifier anywhere.
    EXPECT_EQ(file.find("/ID"), std::string::npos);
}

}  // namespace
