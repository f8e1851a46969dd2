/*
 * Decodes generic region segments whose source page is known and compares the rows. A test makes a
 * page, codes it with the test encoder, puts the region header in front and hands the bytes to
 * read_region, which runs the segment reader and returns the error and the decoded page.
 * Arithmetic coding is tried over templates, typical prediction, AT places and widths, MMR with
 * known and unknown lengths. Some streams also go through jbf2_jbig2dec_page, so that a mistake
 * shared by encoder and reader does not pass unnoticed.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_generic.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_g4.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"

namespace {

using qvccitt_testing::BitPage;

struct Region {
    JBF2Error error = 0;
    BitPage page;
};

// Reads a generic region segment's data through the segment reader.
Region read_region(const std::vector<std::uint8_t>& data, std::uint32_t data_length) {
    // The reader objects below hold the address of out.error, so they are all freed before out is
    // returned.
    Region out;
    JBF2IoBuffer* source =
        jbf2_io_buffer_new(&out.error, data.data(), static_cast<std::uint32_t>(data.size()));
    JBF2Io* io = jbf2_io_new(&out.error);
    jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    JBF2Generic* generic = jbf2_generic_new(&out.error);
    // The header has to come first: it sets the flags and makes the bitmap, without which the data
    // call returns at once.
    jbf2_generic_read_header(generic, io);
    jbf2_generic_read_data(generic, data_length, io);
    const JBF2Bitmap* bitmap = jbf2_generic_get_bitmap(generic);
    // The size is asked for after the data is read, since an unknown length ends in a row count
    // that resizes the bitmap.
    out.page = qvccitt_testing::blank_page(jbf2_bitmap_width(bitmap), jbf2_bitmap_height(bitmap));
    for (std::uint32_t y = 0; y < out.page.height; ++y) {
        std::copy_n(jbf2_bitmap_line(bitmap, y), out.page.row_bytes(), out.page.row(y));
    }
    // The generic owns the bitmap, so the rows are copied out before this call.
    jbf2_generic_free(generic);
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
    return out;
}

struct GenericCase {
    std::uint32_t gb_template;
    bool tpgdon;
    bool nominal_at;
    bool text;
    std::uint32_t width;
};

std::vector<GenericCase> generic_cases() {
    std::vector<GenericCase> cases;
    // Gives 4 x 2 x 2 x 2 x 5 = 160 cases. Widths 31, 32 and 33 leave 7, 8 and 1 pixels in the
    // last byte of a row, which takes the decoder through both its whole-byte loop and its tail
    // loop; width 1 has nothing but a tail.
    for (std::uint32_t t = 0; t < 4; ++t) {
        for (const bool tpgdon : {false, true}) {
            for (const bool nominal : {true, false}) {
                for (const bool text : {false, true}) {
                    for (const std::uint32_t width : {1U, 31U, 32U, 33U, 2480U}) {
                        cases.push_back({t, tpgdon, nominal, text, width});
                    }
                }
            }
        }
    }
    return cases;
}

Jbf2At other_at(std::uint32_t gb_template) {
    // The last pair of template 0, (-5, 0), lies on the current row: -5 >> 3 is -1, so its word
    // takes in the byte being decoded and the decoder variant for that is chosen. Templates 1 to 3
    // have one AT pixel, here on the row above, and the zeros after it go unused.
    if (gb_template == 0) {
        return {4, -1, -4, -1, 3, -2, -5, 0};
    }
    return {-5, -1, 0, 0, 0, 0, 0, 0};
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of GenericCase.
void PrintTo(const GenericCase& c, std::ostream* os) {
    *os << "template " << c.gb_template << " tpgdon " << c.tpgdon << " nominal " << c.nominal_at
        << " text " << c.text << " width " << c.width;
}

class Jbf2GenericRegion : public testing::TestWithParam<GenericCase> {};

TEST_P(Jbf2GenericRegion, DecodesTheSourceLikeJbig2dec) {
    const GenericCase& c = GetParam();
    const std::uint32_t height = c.width > 1000 ? 24 : 40;
    const BitPage page = c.text ? jbf2_text_like_page(c.width, height, c.width)
                                : jbf2_random_page(c.width, height, c.width + c.gb_template);
    const Jbf2At at = c.nominal_at ? jbf2_nominal_at(c.gb_template) : other_at(c.gb_template);
    const std::vector<std::uint8_t> coded = jbf2_encode_generic(page, c.gb_template, c.tpgdon, at);
    const std::vector<std::uint8_t> data =
        jbf2_generic_region_data(c.width, height, c.gb_template, c.tpgdon, false, at, coded);
    const Region ours = read_region(data, static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(ours.error, 0);
    EXPECT_EQ(ours.page.rows, page.rows);
    EXPECT_EQ(jbf2_jbig2dec_page(jbf2_generic_page_stream(c.width, height, data)), page.rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, Jbf2GenericRegion, testing::ValuesIn(generic_cases()),
                         [](const auto& info) {
                             // Every field takes part because the names within a suite must be
                             // unique, and they may hold only letters, digits and underscores:
                             // t0_tpgdon_nominal_text_31.
                             const GenericCase& c = info.param;
                             return "t" + std::to_string(c.gb_template) +
                                    (c.tpgdon ? "_tpgdon" : "") +
                                    (c.nominal_at ? "_nominal" : "_otherat") +
                                    (c.text ? "_text_" : "_random_") + std::to_string(c.width);
                         });

// Each AT pixel of each template moved to places on the rows above and left on the current
// row, in and across the neighbouring bytes and at the field's limits, on a page with a tail
// byte: the region decodes to the page it was coded from.
TEST(Jbf2Generic, AtPixelsAnywhereDecodeTheSource) {
    // Four whole bytes and a tail of three pixels.
    constexpr std::uint32_t width = 35;
    constexpr std::uint32_t height = 20;
    const BitPage page = jbf2_random_page(width, height, 7);
    for (std::uint32_t t = 0; t < 4; ++t) {
        for (std::uint32_t moved = 0; moved < (t == 0 ? 4U : 1U); ++moved) {
            for (const std::int32_t dy : {-128, -2, -1, 0}) {
                // At dy 0, -8 is the farthest place whose word includes the byte being decoded (-8
                // >> 3 = -1); -9 gives -2 and needs finished bytes alone. With 20 rows, dy -128 is
                // above the region for every row and reads as 0.
                for (const std::int32_t dx : {-128, -9, -8, -7, -3, -1, 0, 1, 6, 7, 8, 9, 127}) {
                    // These pixels are not decoded yet when the current one is. The places left
                    // are 3 x 13 + 6 = 45 for each AT pixel.
                    if (dy == 0 && dx >= 0) {
                        continue;
                    }
                    Jbf2At at = jbf2_nominal_at(t);
                    at[2 * moved] = static_cast<std::int8_t>(dx);
                    at[2 * moved + 1] = static_cast<std::int8_t>(dy);
                    const std::vector<std::uint8_t> data =
                        jbf2_generic_region_data(width, height, t, false, false, at,
                                                 jbf2_encode_generic(page, t, false, at));
                    const Region ours = read_region(data, static_cast<std::uint32_t>(data.size()));
                    EXPECT_EQ(ours.error, 0);
                    EXPECT_EQ(ours.page.rows, page.rows)
                        << "template " << t << " AT pixel " << moved << " at " << dx << ", " << dy;
                }
            }
        }
    }
}

TEST(Jbf2Generic, MmrRegionOfKnownLength) {
    const BitPage page = jbf2_random_page(77, 30, 2);
    // The reader takes no AT bytes with MMR, so an empty Jbf2At will do. It subtracts the 18
    // header bytes from the data length to get the length of the MMR data.
    const std::vector<std::uint8_t> data =
        jbf2_generic_region_data(77, 30, 0, false, true, {}, jbf2_g4_strip(page));
    const Region got = read_region(data, static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(got.page.rows, page.rows);
    EXPECT_EQ(jbf2_jbig2dec_page(jbf2_generic_page_stream(77, 30, data)), page.rows);
}

TEST(Jbf2Generic, UnknownLengthTakesTheRowCount) {
    const BitPage page = jbf2_text_like_page(64, 100, 3);
    // MMR: EOFB, the 0x00 0x00 end marker, then the row count.
    std::vector<std::uint8_t> coded = jbf2_g4_strip(page);
    coded.insert(coded.end(), {0, 0});
    jbf2_put32(coded, 60);
    // The header announces 100 rows and all of them are decoded; the count of 60 read afterwards
    // cuts the bitmap down.
    std::vector<std::uint8_t> data = jbf2_generic_region_data(64, 100, 0, false, true, {}, coded);
    Region got = read_region(data, 0xFFFFFFFF);
    EXPECT_EQ(got.error, 0);
    // Has to stop the test on a mismatch: std::equal below takes its length from the decoded page,
    // and a taller one could run past the source rows.
    ASSERT_EQ(got.page.height, 60U);
    EXPECT_TRUE(std::equal(got.page.rows.begin(), got.page.rows.end(), page.rows.begin()));

    // Arithmetic coding: the row count follows where the decoder stopped reading.
    const Jbf2At at = jbf2_nominal_at(0);
    // No 0x00 0x00 marker goes in here, as the reader skips to one only after MMR data.
    coded = jbf2_encode_generic(page, 0, true, at);
    jbf2_put32(coded, 60);
    data = jbf2_generic_region_data(64, 100, 0, true, false, at, coded);
    got = read_region(data, 0xFFFFFFFF);
    EXPECT_EQ(got.error, 0);
    ASSERT_EQ(got.page.height, 60U);
    EXPECT_TRUE(std::equal(got.page.rows.begin(), got.page.rows.end(), page.rows.begin()));
}

TEST(Jbf2Generic, ShortDataStillGivesEveryRow) {
    const BitPage page = jbf2_random_page(40, 30, 9);
    const Jbf2At at = jbf2_nominal_at(1);
    std::vector<std::uint8_t> coded = jbf2_encode_generic(page, 1, false, at);
    // Two thirds of the coded bytes are dropped. The bitmap is made from the header before
    // decoding starts, so it keeps its 30 rows and those not reached stay 0.
    coded.resize(coded.size() / 3);
    const std::vector<std::uint8_t> data =
        jbf2_generic_region_data(40, 30, 1, false, false, at, coded);
    const Region got = read_region(data, static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(got.error, JBF2_ERROR_UNEXPECTED_EOF);
    EXPECT_EQ(got.page.height, 30U);
}

TEST(Jbf2Generic, FirstTypicalRowIsBlank) {
    BitPage page = jbf2_random_page(20, 6, 4);
    // Row 0 has no row above to copy. If it is coded as typical, the decoder leaves it as the
    // initial fill of 0, so the source row must be blank to match.
    std::fill_n(page.row(0), page.row_bytes(), 0);
    const Jbf2At at = jbf2_nominal_at(2);
    const std::vector<std::uint8_t> data =
        jbf2_generic_region_data(20, 6, 2, true, false, at, jbf2_encode_generic(page, 2, true, at));
    EXPECT_EQ(read_region(data, static_cast<std::uint32_t>(data.size())).page.rows, page.rows);
}

// Page jobs decode on several threads: each decoder is its own, the accounting is shared.
TEST(Jbf2Generic, TwoDecodersOnTwoThreads) {
    const BitPage page = jbf2_text_like_page(600, 80, 5);
    const Jbf2At at = jbf2_nominal_at(0);
    const std::vector<std::uint8_t> data = jbf2_generic_region_data(
        600, 80, 0, true, false, at, jbf2_encode_generic(page, 0, true, at));
    // Both threads share page and data by reference but just read them; error context, reader and
    // bitmap are made anew in each read_region call. The joins below come before either object
    // goes out of scope.
    const auto decode = [&] {
        for (int i = 0; i < 4; ++i) {
            const Region got = read_region(data, static_cast<std::uint32_t>(data.size()));
            EXPECT_EQ(got.page.rows, page.rows);
        }
    };
    std::thread first(decode);
    std::thread second(decode);
    first.join();
    second.join();
}

}  // namespace
