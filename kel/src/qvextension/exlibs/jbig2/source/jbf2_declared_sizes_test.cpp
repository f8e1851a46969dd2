// Headers that declare more than their few data bytes can carry, each through the embedded-stream
// decoder in a child that may grow by 1 GiB only: refused with error 8 before the work is
// allocated, where a decoder trusting the header would make 2^28-pixel bitmaps or millions of
// blocks.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Common/testing/MemoryCeiling.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder.h"

namespace {

using qvccitt_testing::BitPage;
using Bytes = std::vector<std::uint8_t>;

struct Streams {
    Bytes page;
    Bytes globals;
};

const Bytes few_bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

// A small page: only the region declares a large size.
Bytes on_page(const Bytes& segment) {
    return jbf2_concat({jbf2_segment({1, 48}, jbf2_page_info_data(64, 64)), segment});
}

Streams generic(std::uint32_t width, std::uint32_t height, bool tpgdon, bool mmr) {
    const Bytes data =
        jbf2_generic_region_data(width, height, 0, tpgdon, mmr, jbf2_nominal_at(0), few_bytes);
    return {on_page(jbf2_segment({2, 38}, data)), {}};
}

Streams refinement(std::uint32_t width, std::uint32_t height) {
    const Bytes data = jbf2_refine_region_data(width, height, 1, false, {}, few_bytes);
    return {on_page(jbf2_segment({2, 42}, data)), {}};
}

const Bytes& one_symbol_dictionary() {
    static const Bytes data =
        jbf2_symbol_dictionary(Jbf2DictionaryParams{}, {}, {{jbf2_solid_page(5, 3)}}).data;
    return data;
}

Streams text_instances(std::uint32_t instances) {
    const Jbf2TextParams params{64, 32};
    Bytes data = jbf2_text_region_data(params, {jbf2_solid_page(5, 3)}, {{0, 0, 0}});
    for (std::size_t i = 0; i < 4; ++i) {
        data[19 + i] = static_cast<std::uint8_t>(instances >> (24 - 8 * i));
    }
    data.resize(23);
    data.insert(data.end(), few_bytes.begin(), few_bytes.end());
    return {on_page(jbf2_segment({2, 6, 1, {0}}, data)),
            jbf2_segment({0, 0, 0, {}, true}, one_symbol_dictionary())};
}

// Flags (arithmetic, template 0), its AT pixels, then SDNUMEXSYMS and SDNUMNEWSYMS.
Streams symbol_counts(std::uint32_t exports, std::uint32_t new_symbols) {
    Bytes data = {0x00, 0x00, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE};
    jbf2_put32(data, exports);
    jbf2_put32(data, new_symbols);
    data.insert(data.end(), few_bytes.begin(), few_bytes.end());
    return {{}, jbf2_segment({0, 0, 0, {}, true}, data)};
}

Streams halftone_grid(std::uint32_t grid_width, std::uint32_t grid_height) {
    const Jbf2HalftoneGrid grid{64, 64, grid_width, grid_height, 0, 0, 256, 0, false, 0};
    const Bytes dictionary =
        jbf2_pattern_dictionary_data({jbf2_solid_page(4, 4), qvccitt_testing::blank_page(4, 4)});
    return {on_page(jbf2_segment({3, 22, 1, {2}}, jbf2_halftone_region_data(grid, few_bytes))),
            jbf2_segment({2, 16, 0, {}, true}, dictionary)};
}

// A grid of 4096 x 4096 cells, 32 to a pixel each way and the rows off the region skipped:
// about 2^22 cells on the region, each decoded, from 8 bytes.
Streams halftone_skipping_grid() {
    const Jbf2HalftoneGrid grid{64, 64, 4096, 4096, 0, 0, 8, 0, true, 0};
    const Bytes dictionary =
        jbf2_pattern_dictionary_data({jbf2_solid_page(4, 4), qvccitt_testing::blank_page(4, 4)});
    return {on_page(jbf2_segment({3, 22, 1, {2}}, jbf2_halftone_region_data(grid, few_bytes))),
            jbf2_segment({2, 16, 0, {}, true}, dictionary)};
}

// 2^24 patterns of 4 x 4 from 13 bytes: a block for each pattern would take gigabytes.
Streams pattern_count() {
    const Bytes data = jbf2_concat({{0, 4, 4, 0x00, 0xFF, 0xFF, 0xFF}, few_bytes});
    return {{}, jbf2_segment({0, 16, 0, {}, true}, data)};
}

Streams stripe_end(std::uint32_t end_row) {
    Bytes info = jbf2_page_info_data(32, 0xFFFFFFFF);
    info[17] = 0x80;  // striped, at most 64 rows a stripe
    info[18] = 64;
    Bytes row;
    jbf2_put32(row, end_row);
    return {jbf2_concat({jbf2_segment({1, 48}, info), jbf2_segment({2, 50}, row)}), {}};
}

// A generic region's header whose long-form count says it refers to 2^29 - 1 segments.
Streams referred_count() {
    Bytes header = {0, 0, 0, 2, 38, 0xFF, 0xFF, 0xFF, 0xFF};
    header.insert(header.end(), few_bytes.begin(), few_bytes.end());
    return {on_page(header), {}};
}

struct DeclaredCase {
    const char* name;
    std::function<Streams()> make;
    std::int32_t error = JBF2_ERROR_OUT_OF_MEMORY;
};

const DeclaredCase cases[] = {
    {"generic_2_31_wide", [] { return generic(1U << 31, 1, false, true); }},
    {"generic_2_32_rows", [] { return generic(1, 0xFFFFFFFF, false, false); }},
    {"page_2_31_wide",
     [] {
         return Streams{jbf2_segment({1, 48}, jbf2_page_info_data(1U << 31, 1)), {}};
     }},
    {"segment_referring_to_2_29", referred_count, JBF2_ERROR_UNEXPECTED_EOF},
    {"generic_2_28_pixels_arith", [] { return generic(16384, 16384, false, false); }},
    {"generic_2_24_rows_typical", [] { return generic(16, 1U << 24, true, false); }},
    {"generic_2_24_rows_mmr", [] { return generic(16, 1U << 24, false, true); }},
    {"refinement_2_28_pixels", [] { return refinement(16384, 16384); }},
    {"text_10_9_instances", [] { return text_instances(1000000000); }},
    {"symbols_2_23_new", [] { return symbol_counts(1, 1U << 23); }},
    {"symbols_more_exported_than_held", [] { return symbol_counts(5, 1); }},
    {"patterns_2_24", pattern_count},
    {"halftone_2_26_cells", [] { return halftone_grid(8192, 8192); }},
    {"halftone_2_22_cells_on_the_region_of_a_skipping_grid", halftone_skipping_grid},
    {"stripe_ending_2_22_rows_down", [] { return stripe_end(1U << 22); }},
};

class Jbf2DeclaredSizes : public testing::TestWithParam<DeclaredCase> {};

TEST_P(Jbf2DeclaredSizes, RefusedBeforeTheWorkIsAllocated) {
    const Streams streams = GetParam().make();
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = mfp::testing::RunUnderMemoryCeiling(mfp::testing::kOneGiB, [&] {
        return jbf2_pdf_page(streams.page, streams.globals).error == GetParam().error;
    });
    EXPECT_EQ(outcome, mfp::testing::CeilingOutcome::kPassed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(Cases, Jbf2DeclaredSizes, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
