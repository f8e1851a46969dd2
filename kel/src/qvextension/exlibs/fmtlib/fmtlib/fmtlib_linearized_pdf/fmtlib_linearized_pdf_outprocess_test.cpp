// The output assembly: filling fields in a chunk (straddling its end, starting at it, too long),
// chunk boundaries at the chunk size, the end of the output, and a short OCR copy.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_outprocess.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_pages.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// A chunk of 40 dots from section offset 1000, with the section file positioned after it.
struct ChunkFixture {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(FMTLIB_L_PDF_OUT_BUFFER, '.');
    uint32_t length = 40;
    FILE* section = std::tmpfile();
    ChunkFixture() {
        const std::string bytes(2000, '#');
        std::fwrite(bytes.data(), 1, bytes.size(), section);
        std::fseek(section, 1040, SEEK_SET);
    }
    ~ChunkFixture() { std::fclose(section); }
    int fill(uint32_t position, uint32_t width, uint32_t type, uint32_t value,
             uint32_t value2 = 0) {
        const L_PDF_Slot slot{position, width, value, value2, nullptr};
        return FmtLib_L_PDF_outProcess_OutputData_Adjust(0, &slot, type, section, 1000, &length,
                                                         buffer.data());
    }
    std::string text(uint32_t from, uint32_t n) const {
        return std::string(buffer.begin() + from, buffer.begin() + from + n);
    }
};

TEST(LinearizedAdjust, FieldsInsideAcrossAndAtTheChunkEnd) {
    struct Case {
        uint32_t type, value, value2, width;
        const char* text;
    };
    const Case cases[] = {
        {0, 17, 0, 10, "17 0 R    "},
        {2, 5, 9, 22, "5 0 R /F1 9 0 R >>    "},
        {2, 5, 0, 10, "5 0 R >>  "},
        {12, 439, 181, 10, "439 181 ] "},
        {17, 3, 4, 16, "3 0 R 4 0 R ]   "},
        {17, 3, 0, 9, "3 0 R ]  "},
        {20, 12, 0, 10, "12 12 0 R "},
        {21, 671, 0, 10, "0000000671"},
        {22, 4294967295u, 0, 10, "4294967295"},
        {25, 7, 0, 8, "7 0 R ] "},
        {8, 16010, 0, 10, "16010     "},
    };
    for (const Case& c : cases) {
        ChunkFixture f;
        EXPECT_EQ(f.fill(1004, c.width, c.type, c.value, c.value2), 1) << c.type;
        EXPECT_EQ(f.text(4, c.width), c.text) << c.type;
        EXPECT_EQ(f.length, 40u);
    }
    ChunkFixture f;
    // Straddling the end: the chunk grows by the field's rest, skipped unread in the file.
    EXPECT_EQ(f.fill(1036, 10, 8, 123), 1);
    EXPECT_EQ(f.length, 46u);
    EXPECT_EQ(std::ftell(f.section), 1046);
    EXPECT_EQ(f.text(36, 10), "123       ");
    // Starting exactly at the (new) end: filled in this chunk as well.
    EXPECT_EQ(f.fill(1046, 4, 8, 7), 1);
    EXPECT_EQ(f.length, 50u);
    EXPECT_EQ(f.text(46, 4), "7   ");
    // Before the chunk, after it, or never registered: not here.
    EXPECT_EQ(f.fill(999, 4, 8, 7), 2);
    EXPECT_EQ(f.fill(1051, 4, 8, 7), 2);
    EXPECT_EQ(f.fill(1010, 0, 8, 7), 2);
}

TEST(LinearizedAdjust, AFillLongerThanItsFieldWritesNothing) {
    ChunkFixture f;
    EXPECT_EQ(f.fill(1004, 5, 8, 1234567), FMTLIB_L_PDF_ERR_SPACE);
    EXPECT_EQ(f.fill(1038, 9, 21, 5), FMTLIB_L_PDF_ERR_SPACE);  // ten digits need ten bytes
    EXPECT_EQ(f.text(0, 40), std::string(40, '.'));
    EXPECT_EQ(f.length, 40u);
    EXPECT_EQ(std::ftell(f.section), 1040);
}

// Sections of the given sizes without fields, handed out block by block.
std::vector<uint32_t> block_sizes(const TempDir& dir, uint32_t h, uint32_t f, uint32_t p) {
    static L_PDF_OutputDesc desc;
    static L_PDF_AdjustData adjust;
    desc = L_PDF_OutputDesc{};
    adjust = L_PDF_AdjustData{};
    const std::pair<char*, uint32_t> sections[] = {
        {desc.header_path, h}, {desc.firstpage_path, f}, {desc.pages_path, p}};
    int k = 0;
    for (auto [path, size] : sections) {
        const std::string name = dir.file("s" + std::to_string(k++));
        fmtlib_testing::write_file(name, Bytes(size, 'x'));
        std::strcpy(path, name.c_str());
    }
    fmtlib_testing::write_file(dir.file("x"), {});
    std::strcpy(adjust.xref_path, dir.file("x").c_str());
    desc.header_length = h, desc.firstpage_length = f, desc.pages_length = p;
    FMTLIBPdfAllocator allocator{};
    L_PDF_OutProcess* out = nullptr;
    std::vector<uint32_t> sizes;
    const FileParam file = fmtlib_testing::lpdf_file_param(1);
    if (FmtLib_L_PDF_outProcess_Init(0, &out, &allocator) != 0) return sizes;
    if (FmtLib_L_PDF_outProcess_Init2(0, out, dir.path().c_str()) == 0 &&
        FmtLib_L_PDF_outProcess_FileInit(0, out, &file) == 0 &&
        FmtLib_L_PDF_outProcess_OutputInit(0, out, &desc, &adjust) == 0) {
        const uint8_t* block = nullptr;
        uint32_t n = 0;
        while (FmtLib_L_PDF_outProcess_OutputData(0, out, &block, &n) == 1) sizes.push_back(n);
        for (int again = 0; again < 3; ++again) {
            if (FmtLib_L_PDF_outProcess_OutputData(0, out, &block, &n) != 2) sizes.push_back(0);
        }
    }
    FmtLib_L_PDF_outProcess_TaskEnd(0, out, &allocator);
    return sizes;
}

TEST(LinearizedOutput, ChunksOfAtMost98304BytesAndTwoAfterTheEnd) {
    TempDir dir;
    EXPECT_EQ(block_sizes(dir, 98304, 98305, 1), (std::vector<uint32_t>{98304, 98304, 1, 1}));
    EXPECT_EQ(block_sizes(dir, 10, 98304 * 2, 98305),
              (std::vector<uint32_t>{10, 98304, 98304, 98304, 1}));
    // The output's cancel deleted every section it read.
    EXPECT_TRUE(fmtlib_testing::read_file(dir.file("s0")).empty());
}

// A first page whose OCR text file is larger than the process may write: the copy into the
// work directory comes up short and the page end fails (in a child, under RLIMIT_FSIZE).
TEST(LinearizedOutput, AShortOcrCopyFailsTheDocument) {
    TempDir dir;
    fmtlib_testing::LpdfInputPage page = fmtlib_testing::lpdf_jpeg_page(dir.path(), 16, 16, false);
    fmtlib_testing::lpdf_add_ocr(page, dir.path(), "Word");
    {
        FILE* text = std::fopen(page.ocr_path.c_str(), "ab");
        for (int i = 0; i < 4000; ++i) std::fputs("W;4,4,200,40,30,4,Word\n", text);
        std::fclose(text);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{40000, 40000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<fmtlib_testing::LpdfInputPage> pages{page};
        fmtlib_testing::LpdfCallDriver driver(dir.path(), [](const uint8_t*, uint32_t) {});
        const int r = driver.write(fmtlib_testing::lpdf_file_param(1), pages);
        _exit(r == FMTLIB_L_PDF_ERR_DISK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The caller's OCR file is kept when its copy failed.
    EXPECT_GT(fmtlib_testing::read_file(page.ocr_path).size(), 40000u);
}

}  // namespace
