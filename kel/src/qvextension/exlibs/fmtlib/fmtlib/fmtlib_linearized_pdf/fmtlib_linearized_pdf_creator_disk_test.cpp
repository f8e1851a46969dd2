/*
 * Tests the section-file layer by driving it through whole documents, single pages and bare calls,
 * then comparing the written files and the context's counters with exact values. Most tests work
 * in a temporary directory through a driver that owns the context and the object counter. Section
 * text is read back from disk, so an open section must be flushed first. The cases cover
 * numbering, stream framing, table limits, file modes and symbolic links, page statistics and
 * error codes.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::LpdfPage;
using fmtlib_testing::LpdfSectionDriver;
using fmtlib_testing::TempDir;

// The bytes are copied by range, so zero bytes in a section do not cut the text short.
std::string text_of(const std::string& path) {
    const std::vector<uint8_t> b = fmtlib_testing::read_file(path);
    return std::string(b.begin(), b.end());
}

// The outside check of a work directory's sections (and of the listed fields).
std::string check_sections(const std::string& dir, const std::string& slots) {
    // Starting from -1 makes the check fail if the script's status is never set.
    int status = -1;
    const std::string out = fmtlib_testing::run_python_file(
        "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/lpdf_sections_check.py",
        dir + " " + slots, &status);
    EXPECT_EQ(status, 0);
    return out;
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link would show its own mode and not that of
    // its target.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// A driver whose context is in the remaining section's page state for page `page_no`.
struct LaterPage {
    // The directory is declared before the driver because the driver's initializer uses its path.
    // It is also destroyed after the driver for that reason.
    TempDir dir;
    LpdfSectionDriver driver{dir.path(), 3};
    L_PDF_PageParam page = fmtlib_testing::lpdf_test_page(2).param;
    // EXPECT is used because a fatal assertion cannot return from a constructor. The page state is
    // entered only by begin(), so a test can change the page first or expect a refusal.
    explicit LaterPage(uint32_t page_no = 2) {
        EXPECT_EQ(driver.start(), 0);
        page.page_no = page_no;
    }
    int begin() { return FmtLib_L_PDF_Disk_PagesInit(0, driver.disk(), &page, &driver.counter()); }
    std::string pages() {
        // Written bytes may still be in the stream's buffer, and reading the file by path would
        // miss them.
        std::fflush(driver.disk()->pages.fp);
        return text_of(dir.file("tmp_PAGES"));
    }
};

TEST(LinearizedSections, ThreePagesCheckedOutside) {
    TempDir dir;
    // Declared outside the block because the listing is written to a file after the driver is
    // gone.
    std::string slots;
    {
        LpdfSectionDriver d(dir.path(), 3);
        ASSERT_EQ(d.write_document(3), 0);
        EXPECT_EQ(d.disk()->state, FMTLIB_L_PDF_DISK_COMPLETE);
        slots = d.slot_listing();
        // Page 2 takes the lowest numbers; the trailer section follows page 3, and the number
        // after the document information is left for the linearization dictionary.
        EXPECT_EQ(d.disk()->adjust.xref_count, 18u);
        EXPECT_EQ(d.disk()->numbers.first_number, 19u);
        // Number 19 is stepped over by the catalog, so it gets 20 and the page object follows with
        // 21.
        EXPECT_EQ(d.disk()->numbers.catalog_number, 20u);
        EXPECT_EQ(d.disk()->numbers.first_page_number, 21u);
        const L_PDF_SlotTable& t = d.disk()->adjust.slots;
        EXPECT_EQ(t.single[16].width, 0u);  // slot 16 has no field
        EXPECT_EQ(t.single[18].width, 0u);  // slot 18 records nothing
        EXPECT_EQ(t.parent[1].value, 17u);  // page tree, for every page
        // Page 1's Type1 font, its CMap and the CMap's length (22 to 24) come before its image.
        EXPECT_EQ(t.single[17].value, 28u);
        // The content and the OCR text share slot 17, with the second number in value2.
        EXPECT_EQ(t.single[17].value2, 30u);
        EXPECT_EQ(t.image_captured, 1u);
        EXPECT_EQ(t.image[0].value, 25u);
        const L_PDF_HintData& h = d.disk()->hint;
        // Index 1 is page 2. The 6 objects of page 2 and 10 of page 3 take numbers 1 to 16, the
        // page tree is 17 and the document information 18, which gives the 18 records checked
        // above.
        EXPECT_EQ(h.page_objects[1], 6u);
        EXPECT_EQ(h.page_objects[2], 10u);
        EXPECT_EQ(h.page_objects_min, 6u);
        EXPECT_EQ(h.info_number, 18u);
        // The section files have to outlast the driver, as the checks below read them from the
        // directory.
        d.keep_files();
    }
    fmtlib_testing::write_file(dir.file("slots.txt"),
                               std::vector<uint8_t>(slots.begin(), slots.end()));
    EXPECT_EQ(check_sections(dir.path(), dir.file("slots.txt")), "checked\n");
    // Page 3 sits 1 mm from the left and 2 mm below the top of an A4 page.
    EXPECT_NE(text_of(dir.file("tmp_PAGES"))
                  .find("stream\r\nq\n1.000000 0.000000 0.000000 1.000000 2.834646 -5.699549 cm\n"),
              std::string::npos);
    // The sections hold document content, so each of the four files must be open to its owner
    // alone.
    for (const char* name : {"tmp_HEADER", "tmp_FIRSTPAGE", "tmp_PAGES", "tmp_XREF"}) {
        EXPECT_EQ(mode_of(dir.file(name)), 0600u) << name;
    }
}

TEST(LinearizedSections, LaterPageNumbering) {
    // The counter starts at 1. The image is 2 with its length in 3, the rotation is 4, and the
    // content is 5 with its length in 6. The text stream adds 7 and 8, so the next number is 7 or
    // 9.
    struct Case {
        bool ocr;
        const char* contents;
        uint32_t next;  // the counter after the page: P + 6, or P + 8 with the text stream
    };
    for (const Case c :
         {Case{false, "/Contents[ 5 0 R  ]\n", 7}, Case{true, "/Contents[ 5 0 R 7 0 R  ]\n", 9}}) {
        SCOPED_TRACE(c.ocr);
        TempDir dir;
        LpdfSectionDriver d(dir.path(), 3);
        ASSERT_EQ(d.start(), 0);
        LpdfPage page = fmtlib_testing::lpdf_test_page(2);
        if (c.ocr) {
            // The text data is borrowed from the first test page, so the two cases differ in
            // nothing but the OCR part.
            page.navo = fmtlib_testing::lpdf_test_page(1).navo;
            page.param.ocr = 1;
        }
        ASSERT_EQ(d.later_page(page), 0);
        EXPECT_EQ(d.counter().number, c.next);
        std::fflush(d.disk()->pages.fp);
        const std::string text = text_of(dir.file("tmp_PAGES"));
        EXPECT_NE(text.find(c.contents), std::string::npos) << text.substr(0, 200);
        EXPECT_NE(text.find("/Rotate 4 0 R\n"), std::string::npos);
        EXPECT_NE(text.find("2 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Length 3 0 R\n"),
                  std::string::npos);
        EXPECT_NE(text.find("5 0 obj\n<<\n/Length 6 0 R\n>>\nstream\r\nq\n595.20 0.00 0.00 "),
                  std::string::npos);  // page height 0: no placement block
        // Compares presence with the flag, so the text stream must be there in one case and absent
        // in the other.
        EXPECT_EQ(text.find("7 0 obj\n<<\n/Length 8 0 R\n>>\nstream\r\nBT\n") != std::string::npos,
                  c.ocr);
        // With numbering from 1, the page's object count is one less than the next number. The
        // cross-reference records agree, since nothing else is in the section yet.
        EXPECT_EQ(d.disk()->hint.page_objects[1], c.next - 1);
        EXPECT_EQ(d.disk()->adjust.xref_count, c.next - 1);
    }
}

TEST(LinearizedSections, StreamFramingOfObjects) {
    LaterPage p;
    ASSERT_EQ(p.begin(), 0);
    L_PDF_Disk* disk = p.driver.disk();
    L_PDF_ObjCounter& counter = p.driver.counter();
    // No stream has been started, so ending one is refused.
    EXPECT_EQ(FmtLib_L_PDF_Disk_StreamEnd(0, disk), FMTLIB_L_PDF_ERR_STATE);
    ASSERT_EQ(FmtLib_L_PDF_Disk_ObjectStart(0, disk, FMTLIB_L_PDF_KIND_CONTENT, &counter), 0);
    ASSERT_EQ(FmtLib_L_PDF_Disk_WriteString(0, disk, "/Length 2 0 R\n"), 0);
    ASSERT_EQ(FmtLib_L_PDF_Disk_StreamStart(0, disk), 0);
    // The refused start must write nothing and leave the first stream open, or the calls that
    // follow would fail.
    EXPECT_EQ(FmtLib_L_PDF_Disk_StreamStart(0, disk), FMTLIB_L_PDF_ERR_STATE);
    ASSERT_EQ(FmtLib_L_PDF_Disk_WriteData(0, disk, reinterpret_cast<const uint8_t*>("q\n"), 2), 0);
    // A refused end leaves the counter and the open stream as they were, so the same object is
    // ended properly below.
    EXPECT_EQ(FmtLib_L_PDF_Disk_ObjectEnd(0, disk, FMTLIB_L_PDF_KIND_CONTENT, &counter),
              FMTLIB_L_PDF_ERR_STATE);  // the stream is still open
    ASSERT_EQ(FmtLib_L_PDF_Disk_StreamEnd(0, disk), 0);
    ASSERT_EQ(FmtLib_L_PDF_Disk_ObjectEnd(0, disk, FMTLIB_L_PDF_KIND_CONTENT, &counter), 0);
    // The next dictionary is closed by the object end again.
    ASSERT_EQ(FmtLib_L_PDF_Disk_ObjectStart(0, disk, FMTLIB_L_PDF_KIND_PAGE, &counter), 0);
    ASSERT_EQ(FmtLib_L_PDF_Disk_ObjectEnd(0, disk, FMTLIB_L_PDF_KIND_PAGE, &counter), 0);
    // This kind is numbered but not a dictionary, so neither "<<" nor ">>" may surround its value.
    ASSERT_EQ(FmtLib_L_PDF_Disk_ObjectStart(0, disk, FMTLIB_L_PDF_KIND_ROTATE, &counter), 0);
    ASSERT_EQ(FmtLib_L_PDF_Disk_WriteString(0, disk, "0\n"), 0);
    ASSERT_EQ(FmtLib_L_PDF_Disk_ObjectEnd(0, disk, FMTLIB_L_PDF_KIND_ROTATE, &counter), 0);
    // The exact comparison also shows that the three refused calls left no bytes behind.
    EXPECT_EQ(p.pages(),
              "1 0 obj\n<<\n/Length 2 0 R\n>>\nstream\r\nq\n\r\nendstream\nendobj\n"
              "2 0 obj\n<<\n>>\nendobj\n3 0 obj\n0\nendobj\n");
    EXPECT_EQ(counter.number, 4u);
    // The length kept in memory gives the offsets of later objects, so it must equal the real file
    // size.
    EXPECT_EQ(disk->pages.length, p.pages().size());
    // The total matches too, as this is the only section written so far.
    EXPECT_EQ(disk->total, static_cast<int32_t>(p.pages().size()));
}

TEST(LinearizedSections, WorkDirectoryWithTrailingSlash) {
    TempDir dir;
    FMTLIBPdfAllocator system{};
    const FileParam file{1, 1, {}};
    // Both spellings of the directory must give the same paths, with a single slash before the
    // file name.
    for (const std::string& given : {dir.path(), dir.path() + "/"}) {
        L_PDF_Disk* disk = nullptr;
        ASSERT_EQ(FmtLib_L_PDF_Disk_Init(0, &disk, &system), 0);
        ASSERT_EQ(FmtLib_L_PDF_Disk_Init2(0, disk, given.c_str()), 0);
        ASSERT_EQ(FmtLib_L_PDF_Disk_FileInit(0, disk, &file), 0);
        EXPECT_EQ(std::string(disk->pages.path), dir.path() + "/tmp_PAGES");
        EXPECT_EQ(std::string(disk->xref.path), dir.path() + "/tmp_XREF");
        EXPECT_EQ(std::string(disk->header.path), dir.path() + "/tmp_HEADER");
        EXPECT_EQ(FmtLib_L_PDF_Disk_TaskEnd(0, disk, &system), 0);
    }
    L_PDF_Disk* disk = nullptr;
    ASSERT_EQ(FmtLib_L_PDF_Disk_Init(0, &disk, &system), 0);
    // The longest accepted directory is 2048 characters. The refused call leaves the context
    // usable, so the same one then takes a name of exactly that length.
    const std::string too_long(2049, 'd');
    EXPECT_EQ(FmtLib_L_PDF_Disk_Init2(0, disk, too_long.c_str()), FMTLIB_L_PDF_ERR_ARGUMENT);
    EXPECT_EQ(FmtLib_L_PDF_Disk_Init2(0, disk, std::string(2048, 'd').c_str()), 0);
    EXPECT_EQ(FmtLib_L_PDF_Disk_TaskEnd(0, disk, &system), 0);
}

TEST(LinearizedSections, FixedTablesRefuseWhatWouldOverflow) {
    {
        // Page 1000 is the last with a place in the per-page tables. The second call on the same
        // context shows that the refusal did not spoil it.
        LaterPage p(1001);
        EXPECT_EQ(p.begin(), FMTLIB_L_PDF_ERR_ARGUMENT);
        p.page.page_no = 1000;
        EXPECT_EQ(p.begin(), 0);
    }
    {
        TempDir dir;
        // The same limit applies to the page count of the document, which is refused at the start.
        LpdfSectionDriver d(dir.path(), 1001);
        EXPECT_EQ(d.start(), FMTLIB_L_PDF_ERR_ARGUMENT);
    }
    // The first-page table: objects first to first + 1535, and 1536 /Im fields.
    TempDir dir;
    LpdfSectionDriver d(dir.path(), 1);
    ASSERT_EQ(d.start(), 0);
    // The trailer section has to be written first, because its document information object sets
    // first_number, the base of the first-page table.
    ASSERT_EQ(d.trailer(), 0);
    L_PDF_Disk* disk = d.disk();
    LpdfPage first = fmtlib_testing::lpdf_test_page(1);
    ASSERT_EQ(FmtLib_L_PDF_Disk_FirstPageInit(0, disk, &first.param, &d.counter()), 0);
    const uint32_t first_number = disk->numbers.first_number;
    // A separate counter jumps straight to the last place, index 1535, without writing the objects
    // between.
    L_PDF_ObjCounter last{first_number + 1535, 0};
    // This kind has no number captured and no length kept for the hint tables, so the number range
    // is the only table limit that it meets.
    EXPECT_EQ(FmtLib_L_PDF_Disk_ObjectStart(0, disk, FMTLIB_L_PDF_KIND_ANNOTS, &last), 0);
    EXPECT_EQ(FmtLib_L_PDF_Disk_ObjectEnd(0, disk, FMTLIB_L_PDF_KIND_ANNOTS, &last), 0);
    EXPECT_EQ(last.number, first_number + 1536);
    EXPECT_EQ(FmtLib_L_PDF_Disk_ObjectStart(0, disk, FMTLIB_L_PDF_KIND_ANNOTS, &last),
              FMTLIB_L_PDF_ERR_ARGUMENT);
    // A number below the base has no index, and the unsigned subtraction would wrap.
    L_PDF_ObjCounter below{first_number - 1, 0};
    EXPECT_EQ(FmtLib_L_PDF_Disk_ObjectStart(0, disk, FMTLIB_L_PDF_KIND_ANNOTS, &below),
              FMTLIB_L_PDF_ERR_ARGUMENT);
    // The line has 29 characters: 3 for the name, 25 blanks and the newline. The field starts at
    // offset 3.
    const std::string field = "/Im" + std::string(25, ' ') + "\n";
    for (int i = 0; i < 1536; ++i) {
        ASSERT_EQ(FmtLib_L_PDF_Disk_WriteUnknownString(0, disk, field.c_str(), 3, 25, 20), 0);
    }
    // The image list is full after 1536 fields, so one more is refused and is not written.
    EXPECT_EQ(FmtLib_L_PDF_Disk_WriteUnknownString(0, disk, field.c_str(), 3, 25, 20),
              FMTLIB_L_PDF_ERR_ARGUMENT);
    // A field must lie in its line; slots go up to 26.
    EXPECT_EQ(FmtLib_L_PDF_Disk_WriteUnknownString(0, disk, field.c_str(), 3, 27, 19),
              FMTLIB_L_PDF_ERR_ARGUMENT);
    // Slot 27 is one past the last. The slot is checked before the field, and it gives the state
    // error and not the argument error.
    EXPECT_EQ(FmtLib_L_PDF_Disk_WriteUnknownString(0, disk, field.c_str(), 3, 25, 27),
              FMTLIB_L_PDF_ERR_STATE);
}

TEST(LinearizedSections, FilesAreTheOwnersAndNoSymlinkIsFollowed) {
    TempDir dir;
    const std::string target = dir.file("elsewhere");
    fmtlib_testing::write_file(target, {'k', 'e', 'e', 'p'});
    ASSERT_EQ(::symlink(target.c_str(), dir.file("tmp_PAGES").c_str()), 0);
    {
        // This object only supplies the page parameters. It works in a directory of its own, while
        // the driver below uses the one with the link.
        LaterPage p;
        LpdfSectionDriver d(dir.path(), 3);
        ASSERT_EQ(d.start(), 0);
        EXPECT_EQ(FmtLib_L_PDF_Disk_PagesInit(0, d.disk(), &p.page, &d.counter()),
                  FMTLIB_L_PDF_ERR_DISK);
    }
    // The target's text is intact, so the refused open neither followed the link nor emptied the
    // file behind it.
    EXPECT_EQ(text_of(target), "keep");
    ::unlink(dir.file("tmp_PAGES").c_str());
    // A file left over with a wider mode is narrowed when it is written anew.
    fmtlib_testing::write_file(dir.file("tmp_XREF"), {'o', 'l', 'd'});
    ::chmod(dir.file("tmp_XREF").c_str(), 0644);
    LpdfSectionDriver d(dir.path(), 3);
    ASSERT_EQ(d.start(), 0);
    LpdfPage page = fmtlib_testing::lpdf_test_page(2);
    ASSERT_EQ(d.later_page(page), 0);
    // The file existed with mode 0644, so this shows that the mode is set on an existing file and
    // not just at creation.
    EXPECT_EQ(mode_of(dir.file("tmp_XREF")), 0600u);
    EXPECT_EQ(mode_of(dir.file("tmp_PAGES")), 0600u);
    // Cancel deletes what was opened and nothing else.
    ASSERT_EQ(FmtLib_L_PDF_Disk_Cancel(0, d.disk()), 0);
    EXPECT_NE(::access(dir.file("elsewhere").c_str(), F_OK), -1);
    EXPECT_EQ(::access(dir.file("tmp_PAGES").c_str(), F_OK), -1);
    EXPECT_EQ(::access(dir.file("tmp_XREF").c_str(), F_OK), -1);
    // After a cancel the context is back in the ready state, not left in the page state.
    EXPECT_EQ(d.disk()->state, FMTLIB_L_PDF_DISK_READY);
}

// A minimum that started at zero would stay zero, so the first page has to set it. The bodies then
// go up and down to move the maximum and the minimum in turn.
TEST(LinearizedSections, LeastStatisticTakesTheFirstValue) {
    LaterPage p;
    L_PDF_Disk* disk = p.driver.disk();
    L_PDF_ObjCounter& counter = p.driver.counter();
    const std::vector<std::string> bodies = {std::string(300, 'x'), std::string(900, 'y'),
                                             std::string(100, 'z')};
    for (uint32_t k = 0; k < bodies.size(); ++k) {
        // The document has three pages, so the third round uses page 3 again where k + 2 would
        // give 4.
        p.page.page_no = k + 2 > 3 ? 3 : k + 2;
        ASSERT_EQ(p.begin(), 0);
        ASSERT_EQ(FmtLib_L_PDF_Disk_ObjectStart(0, disk, FMTLIB_L_PDF_KIND_PAGE, &counter), 0);
        ASSERT_EQ(FmtLib_L_PDF_Disk_WriteString(0, disk, bodies[k].c_str()), 0);
        ASSERT_EQ(FmtLib_L_PDF_Disk_ObjectEnd(0, disk, FMTLIB_L_PDF_KIND_PAGE, &counter), 0);
        ASSERT_EQ(FmtLib_L_PDF_Disk_PageEnd(0, disk, &counter), 0);
        if (k == 0) {
            // The framing adds 21 bytes: 8 for "1 0 obj" with its newline, 3 for "<<", 3 for ">>"
            // and 7 for "endobj". The numbers stay at one digit here, so the sum holds for all
            // three rounds.
            EXPECT_EQ(disk->hint.page_length_min, 300u + 21u);
        }
    }
    EXPECT_EQ(disk->hint.page_length_min, 100u + 21u);
    EXPECT_EQ(disk->hint.page_length_max, 900u + 21u);
    // Each round writes a single object, so the least count is 1 and not 0.
    EXPECT_EQ(disk->hint.page_objects_min, 1u);
}

TEST(LinearizedSections, ErrorTranslation) {
    // Zero, -100, -131 and a code that is already translated come back unchanged. The table is not
    // one to one: -121 and -128 give the same result.
    const std::pair<int, int> cases[] = {
        {0, 0},
        {-100, -100},
        {-131, -131},
        {-101, 0x10002001},
        {-102, 0x10001001},
        {-104, 0x10001008},
        {-110, 0x10001010},
        {-111, 0x10001020},
        {-120, 0x10001040},
        {-121, 0x10008110},
        {-124, 0x10008111},
        {-128, 0x10008110},
        {-130, 0x10008121},
        {0x10001010, 0x10001010},
    };
    for (const auto& [code, result] : cases)
        EXPECT_EQ(FmtLib_L_PDF_cvtErrorNum(0, code), result) << code;
    FILE* slot = nullptr;
    // A missing path is told apart from a path that cannot be opened: the first gives the space
    // error, the last call below the disk error. Closing a slot that holds no stream also gives
    // the space error.
    EXPECT_EQ(FmtLib_L_PDF_fopen(0, &slot, nullptr, "wb"), FMTLIB_L_PDF_ERR_SPACE);
    EXPECT_EQ(FmtLib_L_PDF_fclose(0, &slot), FMTLIB_L_PDF_ERR_SPACE);
    EXPECT_EQ(FmtLib_L_PDF_fopen(0, &slot, "/nonexistent/dir/file", "wb"), FMTLIB_L_PDF_ERR_DISK);
}

}  // namespace
