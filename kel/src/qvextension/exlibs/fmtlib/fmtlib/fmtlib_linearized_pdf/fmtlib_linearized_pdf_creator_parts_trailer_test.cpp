/*
 * These tests run the section driver up to the trailer of a linearized PDF and compare the bytes
 * left in the work section with exact expected text. A document is set up by editing the
 * parameters behind driver.file(), then writing the later pages, then calling trailer(); the
 * parameters have to be complete before the pages are written, since that step also starts the
 * driver. The checks cover object numbering, the cross-reference table, the XMP packet, the text
 * encodings of the information dictionary, and the limits at which a document is refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::LpdfPage;
using fmtlib_testing::LpdfSectionDriver;
using fmtlib_testing::TempDir;

// A document of `pages` pages whose later pages are written; the trailer section comes next.
struct Document {
    // The directory is declared ahead of the driver because members are built in this order and
    // destroyed in reverse: the driver gets a path that exists and is gone before the directory
    // is.
    TempDir dir;
    LpdfSectionDriver driver;
    explicit Document(uint32_t pages) : driver(dir.path(), pages) {}
    void later_pages() {
        // A failed ASSERT returns from this helper only, not from the test that called it, so the
        // test goes on to its own checks.
        ASSERT_EQ(driver.start(), 0);
        // Numbering starts at 2 because page 1 is not a later page; a one-page document skips the
        // loop and its trailer objects start at number 1.
        for (uint32_t n = 2; n <= driver.file().page_num; ++n) {
            LpdfPage page = fmtlib_testing::lpdf_test_page(n);
            ASSERT_EQ(driver.later_page(page), 0);
        }
    }
    std::string pages() const { return driver.section("tmp_PAGES"); }
    // The trailer section alone: what follows the later pages.
    std::string trailer(std::size_t before) const { return pages().substr(before); }
};

std::string utf8_repeat(const char* piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(LinearizedTrailer, ObjectsFollowTheLaterPages) {
    struct Case {
        uint32_t archive;
        uint32_t colour_space;
        uint32_t pages;
        const char* objects;  // numbers of the trailer section's objects
        const char* kids;     // the /Kids lines after the first page's field
        uint32_t info;
    };
    // Declared outside the loop because the parameters keep only a pointer to these bytes, which
    // must stay valid until the trailer is written.
    const std::vector<uint8_t> icc = fmtlib_testing::zlib_compress({'i', 'c', 'c', 0, 1, 2});
    // Page 2 takes objects 1 to 6 and page 3 objects 7 to 16.
    for (const Case c :
         {Case{0, 0, 2, "7 pages, 8 info", "1 0 R\n]\n", 8},
          Case{2, 0, 2, "7, 8 xmp, 9, 10", "1 0 R\n]\n", 10},
          Case{2, 1, 3, "17, 18 oi, 19 icc, 20 xmp, 21, 22", "1 0 R\n7 0 R\n]\n", 22},
          Case{0, 0, 1, "1 pages, 2 info", "]\n", 2}}) {
        SCOPED_TRACE(c.objects);
        Document d(c.pages);
        FileParam& f = d.driver.file();
        f.pdf.archive_type = c.archive;
        f.pdf.archive_color_space = c.colour_space;
        f.pdf.icc_data = icc.data();
        f.pdf.icc_length = static_cast<uint32_t>(icc.size());
        d.later_pages();
        const std::size_t before = d.pages().size();
        ASSERT_EQ(d.driver.trailer(), 0);
        const std::string t = d.trailer(before);
        const uint32_t tree = d.driver.page_tree();
        EXPECT_EQ(d.driver.info(), c.info);
        // A result of 0 means the page tree opens the section. The 14 blanks are the line kept for
        // the first page's reference. For three pages the lines after it are 1 0 R and 7 0 R, the
        // first objects of pages 2 and 3.
        EXPECT_EQ(t.find(std::to_string(tree) + " 0 obj\n<<\n/Type /Pages\n/Count " +
                         std::to_string(c.pages) + "\n/Kids[\n" + std::string(14, ' ') + "\n" +
                         c.kids + ">>\nendobj\n"),
                  0u)
            << t.substr(0, 80);
        // The output intent depends on the colour space setting and the metadata stream on the
        // archive type, so the second case has XMP without an intent.
        EXPECT_EQ(t.find("/Type/OutputIntent") != std::string::npos, c.colour_space == 1);
        EXPECT_EQ(t.find("/Subtype /XML") != std::string::npos, c.archive == 2);
        if (c.colour_space == 1) {
            // The intent directly follows the page tree and the profile follows the intent: with
            // the tree at 17, the intent is 18 and the profile 19.
            const std::string intent = "/DestOutputProfile " + std::to_string(tree + 2) + " 0 R\n";
            EXPECT_NE(t.find(intent), std::string::npos);
            const std::string stream = "/Alternate /DeviceRGB\n>>\nstream\r\n" +
                                       std::string(icc.begin(), icc.end()) + "\r\nendstream\n";
            EXPECT_NE(t.find(stream), std::string::npos);
        }
        EXPECT_NE(t.find(std::to_string(c.info) +
                         " 0 obj\n<<\n/CreationDate (D:20240209100500+09'00')\n"
                         "/ModDate (D:20240209100500+09'00')\n/Creator (section driver)\n"
                         "/Producer (section driver)\n>>\nendobj\n"),
                  std::string::npos);
        // The main table: the free entry and objects 1 to the information dictionary.
        const std::string head = "xref\r\n0 " + std::to_string(c.info + 1) + "\r\n";
        EXPECT_NE(t.find(head + "0000000000 65535 f\r\n"), std::string::npos);
        std::size_t entries = 0;
        // Entries for objects in use end in 00000 n, so the free entry is not counted. With the
        // information dictionary at 8, the table has 8 such entries and its header says 0 9,
        // counting object 0.
        for (std::size_t at = t.find(" 00000 n\r\n"); at != std::string::npos;
             at = t.find(" 00000 n\r\n", at + 1)) {
            ++entries;
        }
        EXPECT_EQ(entries, c.info);
        // The startxref value is ten blanks at this stage, so the test fixes the width of the
        // field and not an offset.
        EXPECT_NE(t.find("trailer\r\n<<\r\n/Size " + std::to_string(c.info + 1) +
                         "\r\n>>\r\nstartxref\r\n" + std::string(10, ' ') + "\r\n%%EOF\r\n"),
                  std::string::npos);
    }
}

TEST(LinearizedTrailer, XmpPacketIsWellFormedWithEntities) {
    Document d(2);
    FileParam& f = d.driver.file();
    f.pdf.archive_type = 2;
    f.pdf.creator = "R&D <scan>";
    f.pdf.title = "A&B";
    f.pdf.author = "\xC3\xA9mile";  // UTF-8
    f.pdf.keywords = "k1<k2";
    f.pdf.subject = "";
    d.later_pages();
    ASSERT_EQ(d.driver.trailer(), 0);
    const std::string t = d.pages();
    const std::size_t start =
        t.find("8 0 obj\n<<\n/Type /Metadata\n/Subtype /XML\n/Length 9 0 R\n>>\nstream\r\n");
    ASSERT_NE(start, std::string::npos);
    // The 8 skips the word stream and its CR LF, leaving the position on the first byte of the
    // packet.
    const std::size_t body = t.find("stream\r\n", start) + 8;
    const std::string packet = t.substr(body, t.find("\r\nendstream\n", body) - body);
    // The stream's length sits in an object of its own, number 9, and counts the packet alone,
    // without the CR LF before endstream.
    EXPECT_NE(t.find("\r\nendstream\nendobj\n9 0 obj\n" + std::to_string(packet.size()) +
                     "\nendobj\n10 0 obj\n"),
              std::string::npos);
    EXPECT_NE(packet.find("<xap:CreatorTool>R&amp;D &lt;scan&gt;</xap:CreatorTool>"),
              std::string::npos);
    EXPECT_NE(packet.find("<rdf:li xml:lang=\"x-default\">A&amp;B</rdf:li>"), std::string::npos);
    EXPECT_NE(packet.find("<rdf:li>\xC3\xA9mile</rdf:li>\n            </rdf:Seq>\n</dc:creator>\n"),
              std::string::npos);
    EXPECT_NE(packet.find("<pdf:Keywords>k1&lt;k2</pdf:Keywords>"), std::string::npos);
    // An empty subject keeps its block with an empty item.
    EXPECT_NE(packet.find("<dc:description>\n            <rdf:Alt>\n               <rdf:li "
                          "xml:lang=\"x-default\"></rdf:li>"),
              std::string::npos);
    // The closing xpacket instruction is 19 characters long and must be the last thing in the
    // packet, with no padding or newline behind it.
    EXPECT_EQ(packet.substr(packet.size() - 19), "<?xpacket end='w'?>");
    TempDir out;
    fmtlib_testing::write_file(out.file("xmp.xml"),
                               std::vector<uint8_t>(packet.begin(), packet.end()));
    // Starting at -1 keeps the check from passing if the command never sets a status. The linter's
    // error output is merged into its text so that a failure shows it.
    int status = -1;
    const std::string lint =
        fmtlib_testing::run_command("xmllint --noout " + out.file("xmp.xml") + " 2>&1", &status);
    EXPECT_EQ(status, 0) << lint;
}

// The information dictionary's text forms, as the written bytes show them.
TEST(LinearizedTrailer, InformationTextForms) {
    struct Case {
        const char* name;
        int32_t char_set;
        std::string title;
        std::string expected;  // the /Title entry
    };
    const std::string bom = "\xFE\xFF";
    // Expected strings with zero bytes carry an explicit length, since a plain literal would stop
    // at the first one. In the utf-8 case the euro sign becomes 20 AC and the parenthesis 00 28,
    // with a backslash put before the 28 byte, which makes five bytes. The ucs-2 title is
    // little-endian with a two-byte terminator and comes out big-endian.
    const Case cases[] = {
        {"empty", 2, "", "/Title (" + bom + ")\n"},
        {"cp1252", 2, "A\x80", "/Title (" + bom + std::string("\0A\x20\xAC", 4) + ")\n"},
        {"utf-8", 12, "\xE2\x82\xAC(", "/Title (" + bom + std::string("\x20\xAC\0\\(", 5) + ")\n"},
        {"ucs-2", 11, std::string("B\0\0\0", 4), "/Title (" + bom + std::string("\0B", 2) + ")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d(1);
        d.driver.file().pdf.title = c.title.data();
        d.driver.file().pdf.char_set = c.char_set;
        d.driver.file().pdf.archive_type = 2;
        d.later_pages();
        ASSERT_EQ(d.driver.trailer(), 0);
        const std::string t = d.pages();
        EXPECT_NE(t.find(c.expected), std::string::npos);
        if (c.title.empty()) {
            EXPECT_NE(t.find("<rdf:li xml:lang=\"x-default\"></rdf:li>\n            </rdf:Alt>\n"
                             "         </dc:title>"),
                      std::string::npos);
        }
    }
}

TEST(LinearizedTrailer, CustomEntriesAsEscapedNamesAndHexValues) {
    const FMTLIBPdfCustomMeta ab{"AB", "AB"};
    const FMTLIBPdfCustomMeta empty{"", nullptr};
    // The null pointer ends the list; an entry with an empty name or a null value does not.
    const void* const list[] = {&ab, &empty, nullptr};
    Document d(1);
    d.driver.file().pdf.customMeta = list;
    d.driver.file().pdf.char_set = 2;
    d.later_pages();
    ASSERT_EQ(d.driver.trailer(), 0);
    const std::string t = d.pages();
    // Name bytes are written as # and two hex digits, and values as UTF-16BE hex behind the FEFF
    // mark. An empty name leaves a bare slash, and a null value leaves the mark alone.
    EXPECT_NE(t.find("/#41#42 <FEFF00410042>\n/ <FEFF>\n/Creator ("), std::string::npos);
}

// Refusals come before the first byte: the remaining section is as the later pages left it.
TEST(LinearizedTrailer, RefusedDocumentsWriteNothing) {
    const std::string long_utf8 = utf8_repeat("\xE3\x81\x82", 683);  // 2049 bytes
    const std::string too_long = long_utf8 + "a";                    // 2050 bytes
    // Ampersands make the text grow most visibly in XML: each becomes the five bytes of &amp;.
    const std::string amps(1000, '&');
    const std::string wide_name(511, '\x80');  // 1,533 UTF-8 bytes: 4,600 escaped
    const FMTLIBPdfCustomMeta entry{"n", "v"};
    const FMTLIBPdfCustomMeta wide{wide_name.c_str(), "v"};
    // 101 and 100 entries, each list ended by a null.
    std::vector<const void*> too_many(102, &entry);
    too_many.back() = nullptr;
    std::vector<const void*> exactly(101, &entry);
    exactly.back() = nullptr;
    const void* const wide_list[] = {&wide, nullptr};
    struct Case {
        const char* name;
        int32_t char_set;
        const char* author;
        const char* title;
        uint32_t archive;
        const void* const* custom;
        int result;
    };
    // Limits are tested from both sides where a pair exists: 2049 against 2050 bytes, 100 against
    // 101 entries. Char set 5 is refused only when there is an author or title to convert.
    const Case cases[] = {
        {"author of 2049 bytes", 12, long_utf8.c_str(), nullptr, 0, nullptr, 0},
        {"author of 2050 bytes", 12, too_long.c_str(), nullptr, 0, nullptr, FMTLIB_L_PDF_ERR_SPACE},
        {"char set 5", 5, nullptr, "t", 0, nullptr, FMTLIB_L_PDF_ERR_SPACE},
        {"char set 6", 6, "a", nullptr, 0, nullptr, FMTLIB_L_PDF_ERR_SPACE},
        {"char set 5, no text", 5, nullptr, nullptr, 0, nullptr, 0},
        {"char set 12", 12, "a", "t", 0, nullptr, 0},
        {"invalid UTF-8", 12, "\xFF", nullptr, 0, nullptr, FMTLIB_L_PDF_ERR_SPACE},
        {"100 custom entries", 2, nullptr, nullptr, 0, exactly.data(), 0},
        {"101 custom entries", 2, nullptr, nullptr, 0, too_many.data(), FMTLIB_L_PDF_ERR_SPACE},
        {"XMP over 20,600 bytes", 2, amps.c_str(), amps.c_str(), 2, nullptr,
         FMTLIB_L_PDF_ERR_SPACE},
        {"escaped name over 4,096", 2, nullptr, nullptr, 0, wide_list, FMTLIB_L_PDF_ERR_SPACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d(2);
        FMTLIBPdfFileParam& f = d.driver.file().pdf;
        f.char_set = c.char_set;
        f.author = c.author;
        f.title = c.title;
        f.archive_type = c.archive;
        f.customMeta = c.custom;
        // Four fields of 1000 ampersands escape to 4 x 5000 = 20,000 bytes, and the packet's fixed
        // markup takes the total past 20,600.
        if (c.archive == 2) f.keywords = f.subject = amps.c_str();
        d.later_pages();
        const std::string before = d.pages();
        EXPECT_EQ(d.driver.trailer(), c.result);
        // Comparing the whole section, not just its size, also catches bytes changed in place.
        if (c.result != 0) {
            EXPECT_EQ(d.pages(), before);
        }
    }
}

}  // namespace
