/*
 * Checks the MMR bitmap decoder against libtiff and against small hand-built code streams. Pages
 * are encoded as G4 strips, decoded through an in-memory reader and compared with the original
 * rows, with the data length either given or passed as 0xFFFFFFFF for unknown. The tests also pin
 * where the reader stands afterwards, because a caller goes on reading from there. A table of
 * short streams covers early ends, a missing end code, invalid codes and runs that pass the end of
 * the row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_g4.h"

namespace {

using qvccitt_testing::BitPage;
using qvccitt_testing::CodeStream;

struct Decoded {
    JBF2Error error = 0;
    BitPage page;
    std::uint8_t next_byte = 0;  // what the reader gives after the decoding
};

// Decodes data + {0xAB} as an MMR bitmap of the size given.
Decoded decode(std::vector<std::uint8_t> data, std::uint32_t width, std::uint32_t height,
               std::uint32_t data_length) {
    // The marker byte is not counted in data_length, so reading it back shows that decoding
    // stopped exactly at the end of the coded data. The vector is taken by value, so the caller's
    // strip stays unchanged.
    data.push_back(0xAB);
    Decoded out;
    JBF2IoBuffer* source =
        jbf2_io_buffer_new(&out.error, data.data(), static_cast<std::uint32_t>(data.size()));
    JBF2Io* io = jbf2_io_new(&out.error);
    jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    JBF2Bitmap* bitmap = jbf2_bitmap_new_with(&out.error, width, height, 0, 0, 0);
    // With every pixel set beforehand, a row expected as 0 can only match if the read itself
    // clears it.
    jbf2_bitmap_fill(bitmap, 1);  // decoding starts from white
    jbf2_bitmap_read_mmr(bitmap, data_length, io);
    jbf2_io_reset_bits(io);
    out.next_byte = jbf2_io_read_uint8(io);
    out.page = qvccitt_testing::blank_page(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::copy_n(jbf2_bitmap_line(bitmap, y), out.page.row_bytes(), out.page.row(y));
    }
    jbf2_bitmap_free(bitmap);
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
    return out;
}

// Sets about one pixel in three, which gives many short runs. The generator is seeded with the
// width, so a failing width gives the same page on each run.
BitPage random_page(std::uint32_t width, std::uint32_t height) {
    BitPage page = qvccitt_testing::blank_page(width, height);
    std::mt19937 random(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            if (random() % 3 == 0) {
                page.set(x, y);
            }
        }
    }
    return page;
}

TEST(Jbf2Mmr, DecodesLibtiffG4Strips) {
    // Widths 7, 8 and 9 lie around a byte boundary and 1 is the smallest row; the two wide ones
    // need run lengths beyond 63, which take make-up codes.
    for (const std::uint32_t width : {1U, 7U, 8U, 9U, 1728U, 4960U}) {
        const std::uint32_t height = width > 1000 ? 60 : 25;
        for (const BitPage& page :
             {random_page(width, height), qvccitt_testing::text_page(width, height, width)}) {
            const std::vector<std::uint8_t> strip = jbf2_g4_strip(page);
            ASSERT_FALSE(strip.empty());
            // libtiff ends its strips with EOFB, so an unknown length decodes alike.
            for (const std::uint32_t length :
                 {static_cast<std::uint32_t>(strip.size()), 0xFFFFFFFFU}) {
                const Decoded got = decode(strip, width, height, length);
                EXPECT_EQ(got.error, 0) << width;
                EXPECT_EQ(got.page.rows, page.rows) << width << " length " << length;
                if (length == 0xFFFFFFFFU) {  // EOFB taken: the reader is just past the data
                    EXPECT_EQ(got.next_byte, 0xAB) << width;
                }
            }
        }
    }
}

// With a known length the rows' codes end three bytes before the end of a libtiff strip (its
// EOFB follows them): the bytes read ahead go back, and the reader goes on there.
TEST(Jbf2Mmr, KnownLengthLeavesTheReaderAfterTheRowsCodes) {
    // The expected count holds wherever the rows' codes end within a byte. Codes of 21 bits fill 3
    // bytes; with the 24 bits of EOFB they make 45 bits, or 6 bytes, and 6 - 3 is 3 again.
    for (const std::uint32_t width : {9U, 1728U, 4960U}) {
        const BitPage page = random_page(width, 40);
        const std::vector<std::uint8_t> strip = jbf2_g4_strip(page);
        ASSERT_GT(strip.size(), 16U);
        JBF2Error error = 0;
        JBF2IoBuffer* source =
            jbf2_io_buffer_new(&error, strip.data(), static_cast<std::uint32_t>(strip.size()));
        JBF2Io* io = jbf2_io_new(&error);
        jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
        JBF2Bitmap* bitmap = jbf2_bitmap_new_with(&error, width, page.height, 0, 0, 0);
        jbf2_bitmap_read_mmr(bitmap, static_cast<std::uint32_t>(strip.size()), io);
        jbf2_io_reset_bits(io);
        EXPECT_EQ(error, 0) << width;
        EXPECT_EQ(jbf2_io_read_count(io), strip.size() - 3) << width;
        std::vector<std::uint8_t> rest(3);
        jbf2_io_read(io, rest.data(), 3);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), strip.end() - 3)) << width;
        jbf2_bitmap_free(bitmap);
        jbf2_io_free(io);
        jbf2_io_buffer_free(source);
    }
}

// Empty runs are changes of the reference line, as libtiff counts them.
TEST(Jbf2Mmr, EmptyRunsDecodeLikeLibtiff) {
    for (const auto& strip : qvccitt_testing::empty_run_strips()) {
        SCOPED_TRACE(strip.name);
        // The expected rows come from libtiff's own decoding of the same bytes; the check that
        // they are not empty keeps a failed reference decoding from being compared.
        const std::vector<std::uint8_t> expected =
            jbf2_libtiff_g4_rows(strip.bytes, strip.width, strip.height);
        ASSERT_FALSE(expected.empty());
        const Decoded got = decode(strip.bytes, strip.width, strip.height,
                                   static_cast<std::uint32_t>(strip.bytes.size()));
        EXPECT_EQ(got.error, 0);
        EXPECT_EQ(got.page.rows, expected);
    }
}

// One stream and its outcome. rows holds the packed rows one after another, each rounded up to
// whole bytes, and error is the expected error number, 0 for none.
struct EndCase {
    const char* name;
    CodeStream codes;
    std::uint32_t width, height, data_length;
    std::vector<std::uint8_t> rows;
    std::int32_t error;
};

// Mode 4 is horizontal, 5 is pass, and the others are vertical offsets. In
// vertical_codes_follow_the_reference the first row has pixels 1 to 3 set (0x70), so its changes
// are at 1 and 4; offsets 0 and -1 put the second row's at 1 and 3, which gives 0x60. In
// pass_then_vertical the pass moves to column 4, then one white and one black pixel set column 5,
// which gives 0x04.
std::vector<EndCase> end_cases() {
    constexpr std::uint32_t known = 0;  // replaced by the stream's size
    CodeStream makeups;
    makeups.mode(4);
    // These runs add up to 5,120,000 white pixels for a row of 16, so the decoder has to limit the
    // sum to the row.
    for (int i = 0; i < 2000; ++i) {
        makeups.white(2560);
    }
    makeups.white(0).black(5).bits("000000000001000000000001");
    return {
        {"early_eofb_leaves_white_rows",
         CodeStream().mode(4).white(2).black(3).mode(0).bits("000000000001000000000001"),
         8,
         4,
         known,
         {0x38, 0, 0, 0},
         0},
        {"unknown_length_needs_eofb", CodeStream().mode(0), 8, 1, 0xFFFFFFFF, {0}, 5},
        {"known_length_needs_no_eofb", CodeStream().mode(0), 8, 1, known, {0}, 0},
        {"unknown_length_with_eofb",
         CodeStream().mode(0).bits("000000000001000000000001"),
         8,
         1,
         0xFFFFFFFF,
         {0},
         0},
        {"width_one_v0_rows", CodeStream().mode(0).mode(0).mode(0), 1, 3, known, {0, 0, 0}, 0},
        {"unknown_mode",
         CodeStream().mode(4).white(1).black(2).mode(0).bits("0000001111"),
         4,
         2,
         known,
         {0x60, 0},
         4},
        {"zeros_are_no_code", CodeStream().bits("00000000"), 8, 1, known, {0}, 4},
        {"make_up_chain_is_limited_to_the_row", makeups, 16, 1, known, {0, 0}, 0},
        {"vertical_codes_follow_the_reference",
         CodeStream().mode(4).white(1).black(3).mode(1).mode(0).mode(-1).mode(2),
         8,
         2,
         known,
         {0x70, 0x60},
         0},
        {"pass_then_vertical",
         CodeStream().mode(4).white(2).black(2).mode(0).mode(5).mode(4).white(1).black(1).mode(0),
         8,
         2,
         known,
         {0x30, 0x04},
         0},
    };
}

TEST(Jbf2Mmr, EndsAndErrors) {
    for (const EndCase& c : end_cases()) {
        const std::vector<std::uint8_t> data = c.codes.bytes();
        // A data_length of 0 stands for the stream's size, so no case can ask for a length of 0
        // itself.
        const std::uint32_t length =
            c.data_length == 0 ? static_cast<std::uint32_t>(data.size()) : c.data_length;
        const Decoded got = decode(data, c.width, c.height, length);
        EXPECT_EQ(got.error, c.error) << c.name;
        // The rows are compared for failing streams too: those finished before the error keep
        // their pixels and the rest read 0.
        EXPECT_EQ(got.page.rows, c.rows) << c.name;
    }
}

}  // namespace
