/*
 * Checks the header section and the hint stream that is appended to it. The tests run the real
 * section writers through a driver, in the order the format needs: later page, trailer, first
 * page, header, then hint. The result is read back from a temporary section file as a string. The
 * header tests compare that text and fill its blank fields; the hint tests feed chosen numbers to
 * the writer and compare what a separate Python reader decodes. The object counter and the section
 * file carry state from call to call, so each run builds its own fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::LpdfPage;
using fmtlib_testing::LpdfSectionDriver;
using fmtlib_testing::TempDir;

// The look of a fixed-width field that has not been filled yet.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Two pages of one JPEG image each, no OCR text: page 2 is objects 1 to 6, the page tree 7,
// the information dictionary 8, page 1 objects 10 to 16; 9 is the linearization dictionary's.
struct TwoPages {
    TempDir dir;
    LpdfSectionDriver driver{dir.path(), 2};

    // Everything before the header section; the header section file is open.
    int up_to_header() {
        // Page 2 is written before page 1, which is why its objects get the low numbers and those
        // of the first page come after the trailer's.
        LpdfPage later = fmtlib_testing::lpdf_test_page(2);
        LpdfPage first = fmtlib_testing::lpdf_test_page(1);
        // Page 1 is stripped of OCR text because the expected numbers rest on its objects being 10
        // to 16.
        first.param.ocr = 0;
        first.navo.clear();
        int r = driver.start();
        if (r == 0) r = driver.later_page(later);
        if (r == 0) r = driver.trailer();
        if (r == 0) r = driver.first_page(first);
        return r == 0 ? FmtLib_L_PDF_Disk_HeaderInit(0, driver.disk()) : r;
    }
    int header_only() {
        // The header reads no page settings, so an empty page is enough to build the context.
        const L_PDF_PageParam none{};
        const L_PDF_PartsContext p = driver.parts(none);
        const uint32_t first = driver.disk()->numbers.first_number;
        // The counter stands at 17 and the first number is 9, so the count passed is 8. The writer
        // adds one for the hint stream, which gives nine table entries for objects 9 to 17.
        return FmtLib_L_PDF_Creator_Parts_Header(
            0, driver.disk(), p.flate, p.enc, &p.buffers.work, &driver.counter(), &driver.file(),
            driver.version, driver.file_id, first, driver.counter().number - first, driver.info());
    }
    std::string header() const { return driver.section("tmp_HEADER"); }
};

std::string entries(int n) {
    std::string out;
    // Ten blanks and ten fixed characters make the 20 bytes that a cross-reference entry must
    // have.
    for (int i = 0; i < n; ++i) out += blanks(10) + " 00000 n\r\n";
    return out;
}

TEST(LinearizedHeader, TwoPageWorkedExample) {
    TwoPages d;
    // The low byte is the major and the high byte the minor version, so 0x0401 appears as 1.4.
    d.driver.version = 0x0401;
    ASSERT_EQ(d.up_to_header(), 0);
    // The next free number, which the hint stream will take.
    EXPECT_EQ(d.driver.counter().number, 17u);
    ASSERT_EQ(d.header_only(), 0);
    // /Size 18 is one more than the greatest object number, 17. There is no /Encrypt or /ID, as
    // the file is neither encrypted nor archival.
    EXPECT_EQ(d.header(),
              "%PDF-1.4\n%\xE2\xE3\xCF\xD3\r\n9 0 obj\n<<\n/Linearized 1\n/L " + blanks(10) +
                  "\n/O " + blanks(10) + "\n/E " + blanks(10) + "\n/N 2\n/T " + blanks(10) +
                  "\n/H [ " + blanks(23) + "\n>>\nendobj\n\r\nxref\r\n9 9\r\n" + entries(9) +
                  "trailer\r\n<<\r\n/Size 18\r\n/Prev " + blanks(10) + "\r\n/Root " + blanks(14) +
                  "\r\n/Info 8 0 R\r\n>>\r\nstartxref\r\n0\r\n%%EOF\r\n\r\n");
    EXPECT_EQ(d.driver.disk()->adjust.slots.xref_count, 9u);
}

TEST(LinearizedHeader, IdentifierWithEncryptionOrArchive) {
    const FMTLIBPdfSecParam encrypted{1, 2, 0, nullptr, "u", "o", nullptr};
    // The 16 identifier bytes as 32 upper-case hex digits, given twice.
    const std::string id =
        "/ID [<112233445566778899AABBCCDDEEF00F><112233445566778899AABBCCDDEEF00F>]\r\n";
    struct Case {
        const char* name;
        bool encrypt;
        uint32_t archive;
        std::string after_root;
    };
    // after_root is the text that has to follow the /Root field directly. The search therefore
    // also fails when an unwanted /Encrypt or /ID line stands in between.
    const Case cases[] = {
        {"plain", false, 0, "/Info 8 0 R\r\n"},
        {"PDF/A-1b", false, 2, id + "/Info 8 0 R\r\n"},
        {"encrypted", true, 0, "/Encrypt " + blanks(14) + "\r\n" + id + "/Info 8 0 R\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, since the counter and the section file have moved on after
        // a run.
        TwoPages d;
        ASSERT_EQ(d.up_to_header(), 0);
        // Only the header section reads these: the sections before it stay unencrypted.
        d.driver.file().pdf.sec_param = c.encrypt ? &encrypted : nullptr;
        d.driver.file().pdf.archive_type = c.archive;
        ASSERT_EQ(d.header_only(), 0);
        const std::string h = d.header();
        EXPECT_NE(h.find("/Root " + blanks(14) + "\r\n" + c.after_root), std::string::npos) << h;
    }
}

// The header's fields filled as the output assembly fills them: every text fits its field,
// nothing moves, and the recorded offsets still find their objects.
TEST(LinearizedHeader, FillingTheFieldsMovesNoByte) {
    TwoPages d;
    ASSERT_EQ(d.up_to_header(), 0);
    ASSERT_EQ(d.header_only(), 0);
    L_PDF_HintData* hint = nullptr;
    // Hands over the hint data collected while the pages were written. The steps from here to
    // FileEnd depend on each other: the hint writer returns four values, HintEnd stores them, and
    // FileEnd gives out the slots with the final values.
    ASSERT_EQ(FmtLib_L_PDF_Disk_HintInit(0, d.driver.disk(), &hint), 0);
    const L_PDF_PageParam none{};
    const L_PDF_PartsContext p = d.driver.parts(none);
    uint32_t length = 0, shared = 0, end = 0, info = 0;
    ASSERT_EQ(
        FmtLib_L_PDF_Creator_Parts_Hint(0, d.driver.disk(), p.flate, nullptr, &p.buffers.work,
                                        &p.buffers.comp, &p.buffers.enc, &d.driver.counter(),
                                        &d.driver.file(), hint, &length, &shared, &end, &info),
        0);
    ASSERT_EQ(FmtLib_L_PDF_Disk_HintEnd(0, d.driver.disk(), &hint, length, shared, end, info), 0);
    ASSERT_EQ(FmtLib_L_PDF_Disk_HeaderEnd(0, d.driver.disk()), 0);
    L_PDF_OutputDesc* output = nullptr;
    L_PDF_AdjustData* adjust = nullptr;
    ASSERT_EQ(FmtLib_L_PDF_Disk_FileEnd(0, d.driver.disk(), &output, &adjust, nullptr, nullptr), 0);
    const std::string blank = d.header();
    std::string filled = blank;
    const L_PDF_SlotTable& t = adjust->slots;
    // Replaces as many characters as the text has, so the length cannot change. The check against
    // the untouched copy shows that the recorded position really points at a blank field. A failed
    // assertion leaves only this lambda, and the test goes on with that field unfilled.
    const auto fill = [&](const L_PDF_Slot& s, const std::string& text) {
        ASSERT_GT(s.width, 0u);
        ASSERT_LE(text.size(), s.width) << text;
        ASSERT_EQ(blank.substr(s.position, s.width), blanks(s.width));
        filled.replace(s.position, text.size(), text);
    };
    char text[64];
    // In this order: /L, /O, /E and /T of the dictionary, /Prev of the trailer, then /Length, /I
    // and /S of the hint stream.
    for (const int slot : {8, 9, 10, 11, 4, 13, 14, 15}) {
        // Ten characters take any 32-bit value.
        EXPECT_GE(t.single[slot].width, 10u);
        std::snprintf(text, sizeof text, "%u", t.single[slot].value);
        fill(t.single[slot], text);
    }
    // The closing bracket of /H belongs to the field: two numbers of ten digits, a space between
    // them and " ]" make 23 characters.
    EXPECT_GE(t.single[12].width, 23u);
    std::snprintf(text, sizeof text, "%u %u ]", t.single[12].value, t.single[12].value2);
    fill(t.single[12], text);
    // Ten digits and " 0 R" make 14 characters.
    EXPECT_GE(t.single[5].width, 14u);
    std::snprintf(text, sizeof text, "%u 0 R", t.single[5].value);
    fill(t.single[5], text);
    for (uint32_t i = 0; i < t.xref_count; ++i) {
        // Offsets are padded with zeros to the full ten digits, as a cross-reference entry
        // requires, while the other fields keep trailing blanks.
        std::snprintf(text, sizeof text, "%010u", t.xref[i].value);
        fill(t.xref[i], text);
    }
    ASSERT_EQ(filled.size(), blank.size());
    // Object 10 is the catalog and 11 the page object of page 1.
    EXPECT_NE(filled.find("/O 11"), std::string::npos);
    EXPECT_NE(filled.find("/Root 10 0 R"), std::string::npos);
    // The dictionary and the hint stream are where the first-page table says.
    const std::size_t table = filled.find("xref\r\n9 9\r\n") + 11;
    // The first entry belongs to object 9. The header opens the file, so a position in this string
    // is also a file offset.
    EXPECT_EQ(filled.find("9 0 obj\n"), std::stoul(filled.substr(table, 10)));
    // Object 17 has the ninth entry, 8 * 20 bytes after the first.
    EXPECT_EQ(filled.find("17 0 obj\n"), std::stoul(filled.substr(table + 8 * 20, 10)));
    // /H holds the hint stream's offset and its size up to the end of the section, object lines
    // included.
    EXPECT_NE(filled.find("/H [ " + std::to_string(filled.find("17 0 obj\n")) + " " +
                          std::to_string(blank.size() - filled.find("17 0 obj\n")) + " ]"),
              std::string::npos);
    const std::size_t data = filled.find("stream\r\n", filled.find("17 0 obj\n")) + 8;
    // The reported length counts just the bytes between the two stream keywords.
    EXPECT_EQ(filled.find("\r\nendstream\n", data) - data, length);
    EXPECT_NE(filled.find("/Length " + std::to_string(length) + blanks(1)), std::string::npos);
}

// Hint tables written from chosen hint data and decoded by the independent reader.
struct HintRun {
    TwoPages d;
    std::unique_ptr<L_PDF_HintData> hint = std::make_unique<L_PDF_HintData>();
    uint32_t length = 0, shared = 0, end = 0, info = 0;

    HintRun(uint32_t pages, uint32_t fp_objects) {
        EXPECT_EQ(d.up_to_header(), 0);
        EXPECT_EQ(d.header_only(), 0);  // the hint stream takes the table's last entry
        // Replaces the fixture's two pages for the hint writer only; the header has already been
        // written with /N 2.
        d.driver.file().page_num = pages;
        hint->fp_count = fp_objects;
        hint->fp_length_min = 1000;
        // Lengths rise by 3, so the last one is the greatest. With no objects the greatest would
        // stay 0, below the least, and the writer would refuse the data.
        for (uint32_t i = 0; i < fp_objects; ++i) {
            hint->fp_length[i] = 1000 + 3 * i;
            hint->fp_length_max = hint->fp_length[i];
        }
        hint->first_page_offset = 1234;
        hint->info_number = 8;
        hint->info_offset = 40000;
        hint->info_length = 149;
    }
    void pages(std::vector<uint32_t> objects, std::vector<uint32_t> lengths) {
        // The least values start at the top of the range so that the first page replaces them; the
        // greatest start at 0. Both lists need one value for each page of the run, because the
        // writer checks every page against these limits.
        hint->page_objects_min = hint->page_length_min = ~0u;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            hint->page_objects[i] = objects[i];
            hint->page_length[i] = lengths[i];
            hint->page_objects_min = std::min(hint->page_objects_min, objects[i]);
            hint->page_objects_max = std::max(hint->page_objects_max, objects[i]);
            hint->page_length_min = std::min(hint->page_length_min, lengths[i]);
            hint->page_length_max = std::max(hint->page_length_max, lengths[i]);
        }
    }
    int write() {
        const L_PDF_PageParam none{};
        const L_PDF_PartsContext p = d.driver.parts(none);
        return FmtLib_L_PDF_Creator_Parts_Hint(
            0, d.driver.disk(), p.flate, nullptr, &p.buffers.work, &p.buffers.comp, &p.buffers.enc,
            &d.driver.counter(), &d.driver.file(), hint.get(), &length, &shared, &end, &info);
    }
    std::string decoded() {
        TempDir out;
        const std::string h = d.header();
        fmtlib_testing::write_file(out.file("hint"), std::vector<uint8_t>(h.begin(), h.end()));
        int status = -1;
        // Error output is merged into the text, so a failing reader shows its message in the
        // assertion below.
        const std::string text = fmtlib_testing::run_python_file(
            "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/lpdf_hint_reader.py",
            out.file("hint") + " " + std::to_string(d.driver.file().page_num) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << text;
        return text;
    }
    // The decoded sizes agree with the offsets the writer reported.
    void expect_offsets(const std::string& text) {
        // The page table starts at 0, so the offset of the shared table is also the page table's
        // size.
        EXPECT_NE(text.find("page.size " + std::to_string(shared) + "\n"), std::string::npos);
        EXPECT_NE(text.find("shared.size " + std::to_string(end - shared) + "\n"),
                  std::string::npos);
        EXPECT_NE(text.find("stream.length " + std::to_string(length) + "\n"), std::string::npos);
        // The information table is four 32-bit numbers, 16 bytes: object 8, its offset, a count of
        // 1 and its length.
        EXPECT_NE(text.find("info 8 40000 1 149\ninfo.size 16\n"), std::string::npos);
        // The fixed header of the page table is 36 bytes and that of the shared table 24, so each
        // table is at least that long.
        EXPECT_GE(shared, 36u);
        EXPECT_GE(info, shared + 24);
        EXPECT_EQ(info, end);
    }
};

TEST(LinearizedHint, EqualPagesGiveOneZeroBitEach) {
    // A spread of 0 still takes one bit, so nine pages need nine bits, padded to two bytes. Three
    // such groups after the 36-byte header give the size 42.
    HintRun run(9, 9);
    run.pages(std::vector<uint32_t>(9, 6), std::vector<uint32_t>(9, 500));
    ASSERT_EQ(run.write(), 0);
    const std::string text = run.decoded();
    EXPECT_NE(text.find("page.header 6 1234 1 500 1 0 0 0 1 0 1 4 8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("page.objects 6 6 6 6 6 6 6 6 6\n"), std::string::npos);
    EXPECT_NE(text.find("page.group1 0000\npage.group2 0000\npage.group3 -\npage.group4 -\n"
                        "page.group5 -\npage.group6 -\npage.group7 0000\npage.size 42\n"),
              std::string::npos);
    // Nine first-page objects: the signature flags take two zero bytes.
    EXPECT_NE(text.find("shared.header 0 0 9 9 0 1000 5\n"), std::string::npos);
    EXPECT_NE(text.find("shared.lengths 1000 1003 1006 1009 1012 1015 1018 1021 1024\n"),
              std::string::npos);
    EXPECT_NE(text.find("shared.group2 0000\n"), std::string::npos);
    run.expect_offsets(text);
}

TEST(LinearizedHint, OnePageAndUnequalPages) {
    {
        // One page puts one bit, and so one byte, in each of three groups: 36 + 3 = 39.
        HintRun run(1, 1);
        run.pages({7}, {900});
        ASSERT_EQ(run.write(), 0);
        const std::string text = run.decoded();
        EXPECT_NE(text.find("page.group1 00\npage.group2 00\n"), std::string::npos) << text;
        EXPECT_NE(text.find("page.size 39\n"), std::string::npos);
        EXPECT_EQ(run.shared, 39u);
        run.expect_offsets(text);
    }
    // Object counts 3 and 5 differ by 2, which takes two bits; lengths 800 and 1300 differ by 500,
    // which takes nine.
    HintRun run(2, 3);
    run.pages({3, 5}, {800, 1300});
    ASSERT_EQ(run.write(), 0);
    const std::string text = run.decoded();
    // Two bits each: 00 and 10, then four padding bits.
    EXPECT_NE(text.find("page.header 3 1234 2 800 9 0 0 0 9 0 1 4 8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("page.group1 20\n"), std::string::npos);
    // The content lengths read 0 and 500 because that group repeats the page length differences
    // while its least value in the header is 0.
    EXPECT_NE(text.find("page.objects 3 5\npage.lengths 800 1300\npage.content_lengths 0 500\n"),
              std::string::npos);
    run.expect_offsets(text);
}

// Pages 2 and 3 name page 1's three font objects (places 6 to 8); page 1 lists none.
TEST(LinearizedHint, LaterPagesWithFontsListThemAsSharedReferences) {
    HintRun run(3, 9);
    run.pages({6, 3, 3}, {900, 500, 500});
    run.hint->fp_font_count = 3;
    for (uint32_t i = 0; i < 3; ++i) run.hint->fp_font[i] = 6 + i;
    // Page 1 is marked too, to show that the writer still counts no shared references for it.
    run.hint->page_fonts[0] = run.hint->page_fonts[1] = run.hint->page_fonts[2] = 1;
    ASSERT_EQ(run.write(), 0);
    const std::string text = run.decoded();
    // Counts 0 3 3 in two bits; identifiers 6 7 8 6 7 8 in four; six zero numerators in four.
    EXPECT_NE(text.find("page.header 3 1234 2 500 9 0 0 0 9 2 4 4 8\n"), std::string::npos) << text;
    // The bits 00 11 11 and two padding bits make 3c.
    EXPECT_NE(text.find("page.group3 3c\npage.group4 678678\npage.group5 000000\n"
                        "page.group6 -\n"),
              std::string::npos);
    run.expect_offsets(text);
    // A font place outside the first-page objects is refused.
    run.hint->fp_font[2] = 9;
    // With nine first-page objects the places run from 0 to 8, so 9 fails the range check.
    EXPECT_EQ(run.write(), FMTLIB_L_PDF_ERR_ARGUMENT);
}

TEST(LinearizedHint, InconsistentHintDataWritesNothing) {
    HintRun run(2, 2);
    run.pages({3, 5}, {800, 1300});
    // pages() has already set the greatest count to 5, and it is left there.
    run.hint->page_objects[1] = 9;  // above the greatest
    const std::string before = run.d.header();
    // The data is checked before the hint object is started, so a refusal leaves the section as it
    // was.
    EXPECT_EQ(run.write(), FMTLIB_L_PDF_ERR_ARGUMENT);
    EXPECT_EQ(run.d.header(), before);
}

}  // namespace
