/*
 * Round-trips refinement regions: a page is encoded against a reference page, decoded through the
 * public jbf2_refine calls, and its rows are compared byte for byte. read_refinement takes raw
 * region bytes to a plain row vector, so the tests handle no decoder objects themselves. The
 * parameterised test also has jbig2dec decode a whole page stream, which checks the encoder
 * against an independent reader. Pages come from fixed seeds, so a failing case repeats.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_refine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"

namespace {

using qvccitt_testing::BitPage;
using RefineAt = std::array<std::int8_t, 4>;

// A few pixels of the reference changed: what refinement corrects.
BitPage changed(const BitPage& reference, std::uint32_t seed) {
    // Draws width * height / 30 + 1 pixels to flip, so 45 by 20 gives 31 flips and the smallest
    // page still gets one. A pixel drawn twice flips back. The leftmost pixel is the top bit: x =
    // 10 is mask 0x20 of byte 1.
    BitPage page = reference;
    std::mt19937 random(seed);
    for (std::uint32_t i = 0; i < page.width * page.height / 30 + 1; ++i) {
        const std::uint32_t x = random() % page.width;
        const std::uint32_t y = random() % page.height;
        page.row(y)[x / 8] ^= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return page;
}

JBF2Bitmap* bitmap_of(JBF2Error* owner, const BitPage& page) {
    JBF2Bitmap* bitmap = jbf2_bitmap_new_with(owner, page.width, page.height, 0, 0, 0);
    for (std::uint32_t y = 0; y < page.height; ++y) {
        std::copy_n(page.row(y), page.row_bytes(), jbf2_bitmap_line(bitmap, y));
    }
    return bitmap;
}

// rows joins the bitmap's lines at full stride, so comparing it with BitPage::rows covers the
// padding bits too and needs both strides to agree.
struct Refined {
    JBF2Error error = 0;
    std::vector<std::uint8_t> rows;
};

Refined read_refinement(const std::vector<std::uint8_t>& data, const BitPage& reference,
                        bool with_reference = true) {
    Refined out;
    // The objects made here report into out.error, so they are freed before out leaves the
    // function.
    JBF2IoBuffer* source =
        jbf2_io_buffer_new(&out.error, data.data(), static_cast<std::uint32_t>(data.size()));
    JBF2Io* io = jbf2_io_new(&out.error);
    jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    JBF2Bitmap* ref = bitmap_of(&out.error, reference);
    JBF2Refine* refine = jbf2_refine_new(&out.error);
    jbf2_refine_read_header(refine, io);
    jbf2_refine_read_data(refine, with_reference ? ref : nullptr, io);
    const JBF2Bitmap* bitmap = jbf2_refine_get_bitmap(refine);
    for (std::uint32_t y = 0; y < jbf2_bitmap_height(bitmap); ++y) {
        const std::uint8_t* row = jbf2_bitmap_line(bitmap, y);
        out.rows.insert(out.rows.end(), row, row + jbf2_bitmap_stride(bitmap));
    }
    jbf2_refine_free(refine);
    jbf2_bitmap_free(ref);
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
    return out;
}

struct RefineCase {
    std::uint32_t gr_template;
    bool tpgron;
    bool text;
    std::uint32_t width;
};

std::vector<RefineCase> refine_cases() {
    std::vector<RefineCase> cases;
    for (std::uint32_t t = 0; t < 2; ++t) {
        for (const bool tpgron : {false, true}) {
            for (const bool text : {false, true}) {
                // 31, 32 and 33 lie on both sides of a 32-bit boundary. With two templates and two
                // flags the five widths make 40 cases.
                for (const std::uint32_t width : {1U, 31U, 32U, 33U, 2480U}) {
                    cases.push_back({t, tpgron, text, width});
                }
            }
        }
    }
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefineCase.
void PrintTo(const RefineCase& c, std::ostream* os) {
    *os << "template " << c.gr_template << " tpgron " << c.tpgron << " width " << c.width;
}

class Jbf2RefineRegion : public testing::TestWithParam<RefineCase> {};

// The page under the region is the reference: jbig2dec refines it from the same bytes.
TEST_P(Jbf2RefineRegion, RefinesLikeJbig2dec) {
    const RefineCase& c = GetParam();
    const std::uint32_t height = c.width > 1000 ? 20 : 36;
    const BitPage reference = c.text ? jbf2_text_like_page(c.width, height, c.width)
                                     : jbf2_random_page(c.width, height, c.width);
    const BitPage page = changed(reference, c.width + 1);
    // Template 0 gets its two adaptive pixels at the nominal (-1, -1); template 1 has none, so
    // zeros are passed.
    const RefineAt at = c.gr_template == 0 ? RefineAt{-1, -1, -1, -1} : RefineAt{};
    const std::vector<std::uint8_t> data =
        jbf2_refine_region_data(c.width, height, c.gr_template, c.tpgron, at,
                                jbf2_encode_refine(page, reference, c.gr_template, c.tpgron, at));
    const Refined ours = read_refinement(data, reference);
    EXPECT_EQ(ours.error, 0);
    EXPECT_EQ(ours.rows, page.rows);

    // The stream first paints the reference as a type 38 generic region, and the type 42
    // refinement then works on what is on the page, so the order of the two entries matters.
    const Jbf2At generic_at = jbf2_nominal_at(0);
    const std::vector<std::uint8_t> generic =
        jbf2_generic_region_data(c.width, height, 0, false, false, generic_at,
                                 jbf2_encode_generic(reference, 0, false, generic_at));
    EXPECT_EQ(jbf2_jbig2dec_page(jbf2_page_stream(c.width, height, {{38, generic}, {42, data}})),
              page.rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, Jbf2RefineRegion, testing::ValuesIn(refine_cases()),
                         [](const auto& info) {
                             const RefineCase& c = info.param;
                             // Gives names such as t0_tpgron_text_33. GoogleTest needs them unique
                             // and free of punctuation other than the underscore.
                             return "t" + std::to_string(c.gr_template) +
                                    (c.tpgron ? "_tpgron" : "") + (c.text ? "_text_" : "_random_") +
                                    std::to_string(c.width);
                         });

TEST(Jbf2Refine, OtherAtPixelsAndNoReference) {
    const BitPage reference = jbf2_random_page(45, 20, 7);
    const BitPage page = changed(reference, 8);
    const RefineAt at{-3, -1, 2, 1};
    const std::vector<std::uint8_t> data = jbf2_refine_region_data(
        45, 20, 0, true, at, jbf2_encode_refine(page, reference, 0, true, at));
    EXPECT_EQ(read_refinement(data, reference).rows, page.rows);
    // With no reference the same bytes must give white rows and no error. The expected size is
    // taken from the result, so this checks contents, not dimensions.
    const Refined white = read_refinement(data, reference, false);
    EXPECT_EQ(white.error, 0);
    EXPECT_EQ(white.rows, std::vector<std::uint8_t>(white.rows.size(), 0));
}

// Small regions end a few pixels after their last coded byte, where the decoder reads the
// marker's fill: 1-bits, as the encoder's flush expects (filling with 0-bits decoded some of
// these wrong).
TEST(Jbf2Refine, LastPixelsAfterTheEndMarker) {
    // Misses over the 300 regions are counted and checked once, so a failure shows how many went
    // wrong.
    int wrong = 0;
    for (std::uint32_t gr_template = 0; gr_template < 2; ++gr_template) {
        for (std::uint32_t seed = 0; seed < 150; ++seed) {
            const BitPage reference = jbf2_random_page(7, 5, seed * 7);
            const BitPage page = jbf2_random_page(7, 5, seed * 13 + 1000);
            const RefineAt at{-1, -1, -1, -1};
            const std::vector<std::uint8_t> data = jbf2_refine_region_data(
                7, 5, gr_template, false, at,
                jbf2_encode_refine(page, reference, gr_template, false, at));
            wrong += read_refinement(data, reference).rows == page.rows ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
