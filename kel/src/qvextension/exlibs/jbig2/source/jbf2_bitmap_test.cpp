/*
 * Checks the bitmap module through its public calls, chiefly by comparing jbf2_bitmap_copy with a
 * reference copy on the same random input. The parameterised test runs each placement under five
 * operators on two equal destinations and compares their whole rows, padding included. The other
 * tests pin down fixed results: clipping at negative positions, a duplicate that outlives its
 * original, resizing, reads outside the bitmap, null bitmaps, and region headers whose sizes are
 * refused. The error variable handed to the bitmaps is checked along with the pixels.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_reference_copy.h"

namespace {

// The caller gives the seed, so the same size and seed produce the same pixels; the copy test
// relies on this for its two destinations.
JBF2Bitmap* random_bitmap(JBF2Error* owner, std::uint32_t width, std::uint32_t height,
                          std::uint32_t seed) {
    JBF2Bitmap* bitmap = jbf2_bitmap_new_with(owner, width, height, 0, 0, JBF2_OP_OR);
    std::mt19937 random(seed);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            jbf2_bitmap_set_pixel(bitmap, x, y, random() & 1U);
        }
    }
    return bitmap;
}

// Sets a source's padding bits: no consumer may read them.
void set_padding(JBF2Bitmap* bitmap) {
    // Width 10 leaves tail 2, and 0xFF >> 2 = 0x3F sets the six bits behind the last two pixels. A
    // width that is a multiple of 8 has no padding, so the loop does not run.
    const std::uint32_t tail = jbf2_bitmap_width(bitmap) % 8;
    for (std::uint32_t y = 0; tail != 0 && y < jbf2_bitmap_height(bitmap); ++y) {
        jbf2_bitmap_line(bitmap, y)[jbf2_bitmap_stride(bitmap) - 1] |=
            static_cast<std::uint8_t>(0xFF >> tail);
    }
}

// Looks at the same low bits that set_padding sets: code that writes to a bitmap has to leave them
// 0. One stray bit in one row is enough to fail.
bool padding_clear(const JBF2Bitmap* bitmap) {
    const std::uint32_t tail = jbf2_bitmap_width(bitmap) % 8;
    for (std::uint32_t y = 0; tail != 0 && y < jbf2_bitmap_height(bitmap); ++y) {
        if ((jbf2_bitmap_line(bitmap, y)[jbf2_bitmap_stride(bitmap) - 1] & (0xFF >> tail)) != 0) {
            return false;
        }
    }
    return true;
}

// Takes the rows as one block starting at row 0, so the bitmap must have rows. Comparing two
// results compares padding bits as well as pixels.
std::vector<std::uint8_t> rows(const JBF2Bitmap* bitmap) {
    const std::uint8_t* first = jbf2_bitmap_line(bitmap, 0);
    return {first, first + std::size_t{jbf2_bitmap_stride(bitmap)} * jbf2_bitmap_height(bitmap)};
}

// The source rectangle runs from (sx0, sy0) up to but not including (sx1, sy1), and its first
// corner lands on (dx, dy). These are signed so that a case can start outside either bitmap.
struct CopyCase {
    const char* name;
    std::uint32_t src_width, src_height, dst_width, dst_height;
    std::int64_t sx0, sy0, sx1, sy1, dx, dy;
};

// Spans of up to 57 columns are copied as one word a row: 5 to 62 is the widest of these, while 3
// to 61 has 58 and goes line by line. In unaligned_words_and_bytes, 127 columns from destination
// column 6 touch bytes 0 to 16, so between the two masked ends come one step of eight bytes (1 to
// 8) and seven single bytes (9 to 15).
const CopyCase copy_cases[] = {
    {"aligned", 40, 12, 50, 20, 8, 1, 40, 12, 16, 3},
    {"aligned_same_byte", 40, 4, 40, 4, 10, 0, 13, 4, 2, 0},
    {"unaligned", 40, 12, 50, 20, 3, 1, 37, 11, 13, 2},
    {"unaligned_one_byte", 40, 4, 40, 4, 1, 0, 4, 4, 6, 0},
    {"negative_destination", 10, 10, 20, 20, 0, 0, 10, 10, -3, -2},
    {"negative_source_start", 10, 10, 20, 20, -5, -1, 10, 10, 0, 0},
    {"rows_past_source", 17, 5, 30, 30, 0, 2, 17, 100, 4, 4},
    {"clipped_at_destination_edge", 90, 9, 33, 7, 0, 0, 90, 9, 9, 3},
    {"wide_unaligned", 4960, 3, 4960, 3, 5, 0, 4960, 3, 0, 0},
    {"nothing_left", 10, 10, 10, 10, 0, 0, 10, 10, 10, 0},
    {"narrow_one_pixel", 9, 3, 20, 5, 8, 0, 9, 3, 13, 1},
    {"narrow_widest_word", 70, 4, 90, 6, 5, 0, 62, 4, 11, 1},
    {"narrow_at_row_end", 64, 4, 61, 6, 17, 0, 64, 4, 12, 2},
    {"just_past_one_word", 70, 4, 90, 6, 3, 0, 61, 4, 6, 0},
    {"unaligned_words_and_bytes", 130, 3, 150, 3, 3, 0, 130, 3, 6, 1},
};

// GoogleTest picks this up by name and argument types, and prints the case's name instead of its
// raw bytes.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class Jbf2BitmapCopy : public testing::TestWithParam<std::tuple<CopyCase, std::int32_t>> {};

TEST_P(Jbf2BitmapCopy, MatchesThePixelLoop) {
    const auto& [c, op] = GetParam();
    JBF2Error error = 0;
    JBF2Bitmap* source = random_bitmap(&error, c.src_width, c.src_height, 1);
    set_padding(source);
    // Both destinations start out equal, so a difference after the two copies comes from the
    // copying alone.
    JBF2Bitmap* ours = random_bitmap(&error, c.dst_width, c.dst_height, 2);
    JBF2Bitmap* reference = random_bitmap(&error, c.dst_width, c.dst_height, 2);
    jbf2_bitmap_copy(ours, source, c.sx0, c.sy0, c.sx1, c.sy1, c.dx, c.dy, op);
    jbf2_reference_copy(reference, source, c.sx0, c.sy0, c.sx1, c.sy1, c.dx, c.dy, op);
    EXPECT_EQ(rows(ours), rows(reference));
    EXPECT_TRUE(padding_clear(ours));
    EXPECT_EQ(error, 0);
    jbf2_bitmap_free(source);
    jbf2_bitmap_free(ours);
    jbf2_bitmap_free(reference);
}

INSTANTIATE_TEST_SUITE_P(Cases, Jbf2BitmapCopy,
                         testing::Combine(testing::ValuesIn(copy_cases),
                                          testing::Values(JBF2_OP_OR, JBF2_OP_AND, JBF2_OP_XOR,
                                                          JBF2_OP_XNOR, JBF2_OP_REPLACE)),
                         [](const auto& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, so the operator goes in as its number, as in
                             // aligned_op0.
                             return std::string(std::get<0>(info.param).name) + "_op" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(Jbf2Bitmap, CornerCasesOfThePlacement) {
    JBF2Error error = 0;
    JBF2Bitmap* source = jbf2_bitmap_new_with(&error, 10, 10, 0, 0, JBF2_OP_OR);
    jbf2_bitmap_fill(source, 1);
    JBF2Bitmap* page = jbf2_bitmap_new_with(&error, 20, 20, 0, 0, JBF2_OP_OR);
    // The negative position cuts three columns and two rows off the source, which leaves 7 x 8
    // pixels at the page's corner: columns 0 to 6 and rows 0 to 7.
    jbf2_bitmap_copy(page, source, 0, 0, 10, 10, -3, -2, JBF2_OP_OR);
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 20; ++x) {
            EXPECT_EQ(jbf2_bitmap_get_pixel(page, x, y), x <= 6 && y <= 7 ? 1U : 0U) << x << y;
        }
    }
    // XNOR: 1 onto 1 gives 1, 0 onto 1 gives 0.
    jbf2_bitmap_set_pixel(source, 1, 0, 0);
    jbf2_bitmap_copy(page, source, 0, 0, 2, 1, 0, 0, JBF2_OP_XNOR);
    EXPECT_EQ(jbf2_bitmap_get_pixel(page, 0, 0), 1U);
    EXPECT_EQ(jbf2_bitmap_get_pixel(page, 1, 0), 0U);
    // An unknown operator changes nothing.
    const std::vector<std::uint8_t> before = rows(page);
    jbf2_bitmap_copy(page, source, 0, 0, 10, 10, 0, 0, 5);
    EXPECT_EQ(rows(page), before);
    jbf2_bitmap_free(source);
    jbf2_bitmap_free(page);
    EXPECT_EQ(error, 0);
}

TEST(Jbf2Bitmap, SharedBodiesFillAndResize) {
    JBF2Error error = 0;
    JBF2Bitmap* first = jbf2_bitmap_new_with(&error, 13, 3, 5, -7, JBF2_OP_XOR);
    jbf2_bitmap_set_pixel(first, 12, 2, 1);
    JBF2Bitmap* second = jbf2_bitmap_duplicate(first);
    // The duplicate must keep its pixels and header after the first handle is gone.
    jbf2_bitmap_free(first);
    EXPECT_EQ(jbf2_bitmap_get_pixel(second, 12, 2), 1U);
    JBF2BitmapHeader header{};
    jbf2_bitmap_get_header(second, &header);
    EXPECT_EQ(header.width, 13U);
    EXPECT_EQ(header.y, -7);
    EXPECT_EQ(header.op, JBF2_OP_XOR);

    // Growing from 3 to 5 rows keeps the old pixels and sets rows 3 and 4 to 1, but not the three
    // padding bits of a 13-pixel row.
    jbf2_bitmap_resize(second, 5, 1);
    EXPECT_EQ(jbf2_bitmap_height(second), 5U);
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 13; ++x) {
            const std::uint32_t want = y >= 3 || (x == 12 && y == 2) ? 1U : 0U;
            EXPECT_EQ(jbf2_bitmap_get_pixel(second, x, y), want);
        }
    }
    EXPECT_TRUE(padding_clear(second));
    jbf2_bitmap_fill(second, 1);
    EXPECT_TRUE(padding_clear(second));
    EXPECT_EQ(jbf2_bitmap_get_pixel(second, 0, 0), 1U);
    // Column 13 lies in the last byte's padding and column -1 before the row: both read as 0
    // although the bitmap is filled with 1.
    EXPECT_EQ(jbf2_bitmap_get_pixel(second, 13, 0), 0U);
    EXPECT_EQ(jbf2_bitmap_get_pixel(second, -1, 0), 0U);
    EXPECT_EQ(jbf2_bitmap_line(second, 5), nullptr);
    jbf2_bitmap_free(second);
    EXPECT_EQ(error, 0);

    // A null bitmap has the replace operator and no lines; filling it or copying with it does
    // nothing.
    EXPECT_EQ(jbf2_bitmap_operator(nullptr), JBF2_OP_REPLACE);
    EXPECT_EQ(jbf2_bitmap_line(nullptr, 0), nullptr);
    jbf2_bitmap_fill(nullptr, 1);
    jbf2_bitmap_copy(nullptr, nullptr, 0, 0, 1, 1, 0, 0, 0);
}

TEST(Jbf2Bitmap, RegionHeaderAndSizeBound) {
    // The bytes are width, height, x and y, each with the high byte first, then flags whose low
    // three bits choose the operator: 0xFB & 7 = 3. The other fields are what the read must give.
    struct Case {
        std::array<std::uint8_t, 17> bytes;
        std::int32_t error;
        bool has_rows;
        std::int32_t op;
    };
    const Case cases[] = {
        // 16 x 2 at (-1, 3), XNOR.
        {{0, 0, 0, 16, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3, 0xFB}, 0, true, 3},
        // Operator 7: error 3 and OR.
        {{0, 0, 0, 16, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0x07}, 3, true, 0},
        // 2^14 x (2^14 + 1) = 2^28 + 2^14 pixels: refused before any allocation.
        {{0, 0, 0x40, 0, 0, 0, 0x40, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, false, 0},
        // 2^28 + 1 rows of one pixel.
        {{0, 0, 0, 1, 0x10, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, false, 0},
        // 0xFFFFFFFF square.
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, false, 0},
    };
    for (const Case& c : cases) {
        JBF2Error error = 0;
        JBF2IoBuffer* source = jbf2_io_buffer_new(&error, c.bytes.data(), c.bytes.size());
        JBF2Io* io = jbf2_io_new(&error);
        jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
        JBF2Bitmap* bitmap = jbf2_bitmap_new_with_read_header(&error, io);
        // A refused size still yields a bitmap, only one without rows, so a handle is expected in
        // each case.
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(jbf2_bitmap_line(bitmap, 0) != nullptr, c.has_rows);
        EXPECT_EQ(jbf2_bitmap_operator(bitmap), c.op);
        // In the refused cases these two writes meet a bitmap without rows and must simply return.
        jbf2_bitmap_fill(bitmap, 1);
        jbf2_bitmap_set_pixel(bitmap, 0, 0, 1);
        jbf2_bitmap_free(bitmap);
        jbf2_io_free(io);
        jbf2_io_buffer_free(source);
    }
    JBF2Error error = 0;
    JBF2Bitmap* tiny = jbf2_bitmap_new_with(&error, 16, 2, -1, 3, 0);
    EXPECT_EQ(jbf2_bitmap_xpos(tiny), -1);
    // 16 columns by 0x20000000 rows would be 2^33 pixels.
    jbf2_bitmap_resize(tiny, 0x20000000, 1);  // growing past the bound keeps the rows
    EXPECT_EQ(error, JBF2_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(jbf2_bitmap_height(tiny), 2U);
    jbf2_bitmap_free(tiny);
}

}  // namespace
