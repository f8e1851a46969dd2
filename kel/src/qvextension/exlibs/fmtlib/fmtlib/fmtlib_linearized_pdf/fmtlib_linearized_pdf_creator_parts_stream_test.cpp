/*
 * Drives the stream pipeline, the string escaping and the resource choices of the parts module and
 * checks what they produce. The stream tests build a Pipeline, whose constructor prepares a pages
 * file in a temporary directory. They then call start, convert and end in that order and read the
 * file back, comparing its bytes with the counts the calls reported. Deflated output is judged by
 * inflating it, so the tests do not depend on exact compressed bytes. The escaping, procedure set
 * and language tests call their function directly and compare its results with written-out
 * expectations.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fmtlib_testing::TempDir;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Inflates a whole zlib stream in one call. uncompress takes the capacity in size and returns the
// real length there, so the buffer is cut down afterwards; a result over 1 MiB would fail the
// expectation instead of growing the buffer.
Bytes inflate(const Bytes& in) {
    Bytes out(1 << 20);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, in.data(), in.size()), Z_OK);
    out.resize(size);
    return out;
}

// The remaining section of a later page, its buffers and flate context.
struct Pipeline {
    // Must stay ahead of driver: the driver's initializer calls dir.path(), and members are
    // destroyed in reverse order, so the directory outlives the driver that works in it.
    TempDir dir;
    fmtlib_testing::LpdfSectionDriver driver{dir.path(), 3};
    L_PDF_PageParam page = fmtlib_testing::lpdf_test_page(2).param;
    L_PDF_PartsContext parts{};
    Pipeline() {
        // EXPECT and not ASSERT, because a fatal assertion returns an expression, which a
        // constructor may not do. A failed step is therefore reported and the next one still runs.
        EXPECT_EQ(driver.start(), 0);
        EXPECT_EQ(FmtLib_L_PDF_Disk_PagesInit(0, driver.disk(), &page, &driver.counter()), 0);
        parts = driver.parts(page);
    }
    L_PDF_Disk* disk() { return driver.disk(); }
    Bytes section() {
        // The section is read back by file name, apart from this FILE, so bytes still held in the
        // stdio buffer have to be flushed first or the tests would see a shorter section.
        std::fflush(disk()->pages.fp);
        return fmtlib_testing::read_file(dir.file("tmp_PAGES"));
    }
    int start(uint32_t data_kind, int32_t comp) {
        return FmtLib_L_PDF_Creator_Parts_StreamInit(0, parts.flate, nullptr, &driver.counter(),
                                                     data_kind, comp, 0);
    }
    int convert(uint32_t data_kind, int32_t comp, const Bytes& data, uint32_t* written) {
        return FmtLib_L_PDF_Creator_Parts_StreamCvt(
            0, disk(), parts.flate, nullptr, data_kind, &parts.buffers.comp, &parts.buffers.enc,
            comp, 0, data.data(), static_cast<uint32_t>(data.size()), written);
    }
    int end(int32_t comp, uint32_t* written) {
        return FmtLib_L_PDF_Creator_Parts_StreamEnd(0, disk(), parts.flate, nullptr,
                                                    &parts.buffers.comp, &parts.buffers.enc, comp,
                                                    0, written);
    }
};

TEST(LinearizedPipeline, EscapesLiteralStrings) {
    uint8_t out[32];
    uint32_t n = 99;
    // Seven bytes, of which the two parentheses, the backslash and the tab each gain a backslash:
    // 3 plain + 4 * 2 = 11 characters out.
    const Bytes in = bytes("a(b)\\c\t");
    ASSERT_EQ(Parts_EscapeSet(0, in.data(), 7, out, sizeof out, &n), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "a\\(b\\)\\\\c\\t");
    EXPECT_EQ(n, 11u);
    // The closing zero follows the text and is not part of the reported 11.
    EXPECT_EQ(out[11], 0);
    // Line feed, form feed and carriage return become two-character escapes, while the zero byte,
    // backspace and bytes from 0x80 up pass unchanged: 4 + 3 * 2 = 10 bytes. The zero byte also
    // shows that the length argument, not a terminator, ends the input.
    const Bytes others = {0x00, 0x08, '\n', '\f', '\r', 0x80, 0xFF};
    ASSERT_EQ(Parts_EscapeSet(0, others.data(), 7, out, sizeof out, &n), 0);
    EXPECT_EQ(Bytes(out, out + n),
              (Bytes{0x00, 0x08, '\\', 'n', '\\', 'f', '\\', 'r', 0x80, 0xFF}));
    // Refused: nothing, as much as the room, and an escape that leaves no room for the zero.
    n = 7;
    EXPECT_EQ(Parts_EscapeSet(0, in.data(), 0, out, sizeof out, &n), FMTLIB_L_PDF_ERR_SPACE);
    EXPECT_EQ(Parts_EscapeSet(0, in.data(), 7, out, 7, &n), FMTLIB_L_PDF_ERR_SPACE);
    EXPECT_EQ(Parts_EscapeSet(0, in.data(), 7, out, 11, &n), FMTLIB_L_PDF_ERR_SPACE);
    // Still the preset 7, so a refused call leaves the caller's count alone.
    EXPECT_EQ(n, 7u);
    // 12 is the smallest room that works for this input: 11 characters and the zero.
    ASSERT_EQ(Parts_EscapeSet(0, in.data(), 7, out, 12, &n), 0);
}

TEST(LinearizedPipeline, BlocksAndCounts) {
    struct Case {
        const char* what;
        uint32_t data_kind;
        int32_t comp;
        std::string block;
        uint32_t converted;    // reported for the block
        std::string appended;  // by the block; deflated output is checked by inflating
    };
    // A comp of 12 selects deflate and 0 writes the block without compression. The appended column
    // holds what convert alone puts in the file, before end is called.
    const Case cases[] = {
        {"empty stream block", FMTLIB_L_PDF_DATA_STREAM, 0, "", 0, ""},
        {"empty deflated block", FMTLIB_L_PDF_DATA_STREAM, 12, "", 0, ""},
        {"stream data as given", FMTLIB_L_PDF_DATA_STREAM, 0, "q (x) Q\n", 8, "q (x) Q\n"},
        {"string escaped, counted unescaped", FMTLIB_L_PDF_DATA_STRING, 0, "(x)", 3, "\\(x\\)"},
        {"deflate keeps a small block", FMTLIB_L_PDF_DATA_STREAM, 12, "BT /F0 1 Tf ET\n", 0, ""},
        {"deflated string is not escaped", FMTLIB_L_PDF_DATA_STRING, 12, "(x)", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pipeline p;
        ASSERT_EQ(p.start(c.data_kind, c.comp), 0);
        // Preset to a value no case expects, so a call that forgets to store its count fails the
        // comparison.
        uint32_t converted = 77, ended = 77;
        ASSERT_EQ(p.convert(c.data_kind, c.comp, bytes(c.block), &converted), 0);
        EXPECT_EQ(converted, c.converted);
        EXPECT_EQ(p.section(), bytes(c.appended));
        ASSERT_EQ(p.end(c.comp, &ended), 0);
        const Bytes all = p.section();
        const bool escaped = c.data_kind == FMTLIB_L_PDF_DATA_STRING && c.comp != 12;
        // For an escaped string the count is that of the source bytes: "(x)" reports 3 while the
        // file holds the 5 bytes "\(x\)". Only in the other cases do the two counts add up to the
        // file size.
        EXPECT_EQ(all.size(), escaped ? c.appended.size() : converted + ended);
        if (c.comp == 12) {
            // For the deflated string this gives back "(x)" without backslashes, which is what
            // proves that escaping was skipped.
            EXPECT_EQ(inflate(all), bytes(c.block));
        } else {
            EXPECT_EQ(ended, 0u);
        }
    }
}

TEST(LinearizedPipeline, DeflatedBlocksSumToTheStream) {
    Pipeline p;
    const Bytes data = fmtlib_testing::content_text(50000, 3);
    ASSERT_EQ(p.start(FMTLIB_L_PDF_DATA_STREAM, 12), 0);
    uint32_t total = 0;
    for (std::size_t at = 0; at < data.size(); at += 10300) {
        // The minimum stops the last block at the end of the data. For 50000 bytes that makes four
        // blocks of 10300 and a last one of 8800.
        const Bytes block(data.begin() + static_cast<long>(at),
                          data.begin() + static_cast<long>(std::min(at + 10300, data.size())));
        uint32_t n = 0;
        ASSERT_EQ(p.convert(FMTLIB_L_PDF_DATA_STREAM, 12, block, &n), 0);
        total += n;
    }
    EXPECT_GT(total, 0u);  // full pieces leave deflate before the end
    uint32_t n = 0;
    ASSERT_EQ(p.end(12, &n), 0);
    const Bytes all = p.section();
    // Convert and end each report only the bytes they wrote themselves, so a stream length has to
    // be the sum over every call.
    EXPECT_EQ(all.size(), total + n);
    EXPECT_EQ(inflate(all), data);
}

TEST(LinearizedPipeline, OversizedInputsRefused) {
    Pipeline p;
    uint32_t n = 5;
    // A string as long as the buffer it is escaped into.
    const Bytes room(FMTLIB_L_PDF_BUFFER_SIZE, 'a');
    // The letter 'a' needs no escape, so it is the length alone that is refused: the text would
    // fill the buffer and leave no place for the closing zero. Unlike Parts_EscapeSet, a refused
    // convert does reset its count, from 5 to 0.
    EXPECT_EQ(p.convert(FMTLIB_L_PDF_DATA_STRING, 0, room, &n), FMTLIB_L_PDF_ERR_SPACE);
    EXPECT_EQ(n, 0u);
    // A block deflate's output could outgrow.
    ASSERT_EQ(p.start(FMTLIB_L_PDF_DATA_STREAM, 12), 0);
    EXPECT_EQ(p.convert(FMTLIB_L_PDF_DATA_STREAM, 12, room, &n), FMTLIB_L_PDF_ERR_SPACE);
    // Neither refused call has put a byte in the file.
    EXPECT_TRUE(p.section().empty());
    // Parts_Stream reports both counts; a null count is refused.
    Pipeline q;
    int32_t total = -1;
    const Bytes text = bytes("/Registry (Adobe)");
    ASSERT_EQ(Parts_Stream(0, q.disk(), q.parts.flate, nullptr, &q.parts.buffers.comp,
                           &q.parts.buffers.enc, &q.driver.counter(), FMTLIB_L_PDF_DATA_STREAM, 12,
                           0, text.data(), static_cast<uint32_t>(text.size()), &total),
              0);
    // One call covers start, convert and end, so its total has to include the bytes deflate
    // releases only at the end.
    EXPECT_EQ(static_cast<std::size_t>(total), q.section().size());
    EXPECT_EQ(inflate(q.section()), text);
    EXPECT_EQ(FmtLib_L_PDF_Creator_Parts_StreamCvt(0, q.disk(), q.parts.flate, nullptr, 3,
                                                   &q.parts.buffers.comp, &q.parts.buffers.enc, 0,
                                                   0, text.data(), 3, nullptr),
              FMTLIB_L_PDF_ERR_ARGUMENT);
}

TEST(LinearizedResources, ProcedureSets) {
    struct Case {
        int32_t compression, colour_space, images, ocr;
        int result, b, c, t;
    };
    // For 100 with colour space 2, a second image adds b to c. The 101 rows give the same b and c
    // with colour spaces 9 and 0, values that 100 is not tried with. In every accepted row t
    // follows ocr.
    const Case cases[] = {
        {3, 0, 1, 0, 0, 1, 0, 0},
        {7, 1, 1, 1, 0, 1, 0, 1},
        {7, 2, 1, 0, 0, 0, 1, 0},
        {11, 3, 1, 0, FMTLIB_L_PDF_ERR_ARGUMENT, 0, 0, 0},
        {100, 1, 2, 0, 0, 1, 0, 0},
        {100, 2, 1, 0, 0, 0, 1, 0},
        {100, 2, 2, 0, 0, 1, 1, 0},
        {100, 3, 2, 0, FMTLIB_L_PDF_ERR_ARGUMENT, 0, 0, 0},
        {101, 9, 1, 0, 0, 0, 1, 0},
        {101, 0, 2, 1, 0, 1, 1, 1},
        {0, 1, 1, 0, FMTLIB_L_PDF_ERR_ARGUMENT, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.compression << "/" << c.colour_space << "/" << c.images);
        L_PDF_PageParam page{};
        int32_t count = c.images;
        page.compression = c.compression;
        page.colorSpace = c.colour_space;
        page.image_num = &count;
        page.ocr = c.ocr;
        int32_t b = -1, col = -1, t = -1;
        ASSERT_EQ(Parts_ProcSetSet(0, &page, &b, &col, &t), c.result);
        // The outputs of a refused row are not compared; its zeros are only fillers.
        if (c.result != 0) continue;
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(col, c.c);
        EXPECT_EQ(t, c.t);
    }
}

TEST(LinearizedResources, LanguagesChooseFontTables) {
    struct Case {
        int32_t lang;
        int result;
        uint32_t char_set;
        int32_t width;
    };
    // The accepted values have exactly one bit set; 0x3 has two and 0 has none, and both are
    // refused. Two languages may share a table, as 0x1 and 0x100000 do. The width of 1 or 2 is
    // what the trailer section later uses to tell the two classes of font apart.
    const Case cases[] = {
        {0x1, 0, 4, 1},
        {0x100000, 0, 4, 1},
        {0x100, 0, 1, 1},
        {0x200, 0, 2, 1},
        {0x10000, 0, 8, 1},
        {0x80000, 0, 0x10, 1},
        {0x200000, 0, 0x20000, 2},
        {0x400000, 0, 0x40000, 2},
        {0x800000, 0, 0x10000, 2},
        {0x1000000, 0, 0x80000, 2},
        {0x3, FMTLIB_L_PDF_ERR_SPACE, 0, 0},
        {0, FMTLIB_L_PDF_ERR_SPACE, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t char_set = 0;
        int32_t width = 0;
        EXPECT_EQ(Parts_charSetSet(0, c.lang, &char_set, &width), c.result) << c.lang;
        EXPECT_EQ(char_set, c.char_set) << c.lang;
        EXPECT_EQ(width, c.width) << c.lang;
    }
}

}  // namespace
