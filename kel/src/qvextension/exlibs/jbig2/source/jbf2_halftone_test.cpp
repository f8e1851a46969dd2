/*
 * Checks that halftone data built by the test encoder decode to the pixels the grid formula gives,
 * and that gray values without a pattern and oversized headers end in the expected error.
 * DrawsTheGrid takes the whole path: a dictionary and then a region are read through one JBF2Io,
 * and the bitmap is held against model. The Jbf2HalftoneCells tests call the cell code directly:
 * CellInputs supplies patterns and planes, jbf2_draw_cells and jbf2_reference_copy paint onto
 * equal backgrounds, and the resulting bytes must match. Objects are created with a JBF2Error that
 * the test reads afterwards. The std::mt19937 seeds are fixed, so a failure repeats.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_halftone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_halftone_cells.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_reference_copy.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"

namespace {

using qvccitt_testing::BitPage;

// One parameter set of DrawsTheGrid. The pattern count also fixes the number of bit planes and
// seeds the gray values, so changing it changes the whole picture.
struct HalftoneCase {
    const char* name;
    Jbf2HalftoneGrid grid;
    std::uint32_t patterns;  // of 4 x 4
    std::uint32_t bad_cell;  // a cell given the value GRAYMAX + 1, or ~0U
    // Whether the same data, wrapped as a stream of segments, must also give the model's rows
    // through jbf2_jbig2dec_page.
    bool jbig2dec;
};

// Positions and steps are in 1/256 pixel, so a step of 256 moves one pixel and neighbouring 4 x 4
// patterns overlap. In skip_whole_bytes row 0 starts at x = -16, so its cells 0 to 12 end at or
// before the left edge and fill the first byte of the skip row. In skip_whole_rows the rows 0 to 4
// start at y = -8 to -4 and go up from there, so they are skipped entirely.
const HalftoneCase cases[] = {
    {"axis_aligned", {32, 24, 8, 6, 0, 0, 256, 0, false, 0}, 4, ~0U, true},
    {"first_column_clipped", {30, 20, 8, 5, -512, 256, 256, 0, false, 0}, 5, ~0U, true},
    {"rotated_with_skip", {40, 40, 14, 14, -1024, 512, 230, 70, true, 0}, 8, ~0U, true},
    {"skip_whole_bytes", {40, 40, 60, 30, -4096, 4096, 256, 64, true, 0}, 8, ~0U, true},
    {"skip_whole_rows", {40, 40, 60, 30, -4096, -2048, 256, 64, true, 0}, 8, ~0U, true},
    {"xor_cells", {20, 20, 6, 6, 128, 0, 300, 20, false, 2}, 3, ~0U, true},
    {"one_pattern_no_planes", {16, 12, 4, 3, 0, 0, 256, 0, false, 0}, 1, ~0U, true},
    {"value_above_graymax", {16, 16, 4, 4, 0, 0, 256, 0, false, 0}, 3, 5, false},
    {"positions_past_2_31",
     {16, 16, 70, 3, 0x7FFFFF00, -256, 0xFFFF, 0x40, true, 0},
     2,
     ~0U,
     false},
};

// The size is fixed at 4 x 4: outside and model have that 4 written into their bounds and loops.
std::vector<BitPage> make_patterns(std::uint32_t count) {
    std::vector<BitPage> patterns;
    for (std::uint32_t i = 0; i < count; ++i) {
        patterns.push_back(jbf2_random_page(4, 4, i + 1));
    }
    return patterns;
}

// The int64_t indices make the products and sums 64-bit, which positions_past_2_31 needs:
// 0x7FFFFF00 + 0xFFFF no longer fits 32 signed bits. The shift rounds down, also below zero: in
// rotated_with_skip cell 2 of row 1 has -1024 + 70 + 460 = -494, which gives x = -2.
std::int64_t cell_x(const Jbf2HalftoneGrid& g, std::int64_t mg, std::int64_t ng) {
    return (g.grid_x + mg * g.step_y + ng * g.step_x) >> 8;
}
// The steps change places and the cell term is subtracted, which makes the grid's two axes
// perpendicular. The same cell of rotated_with_skip has 512 + 230 - 140 = 602, so y = 2.
std::int64_t cell_y(const Jbf2HalftoneGrid& g, std::int64_t mg, std::int64_t ng) {
    return (g.grid_y + mg * g.step_x - ng * g.step_y) >> 8;
}

// True when no pixel of a 4 x 4 pattern at (x, y) falls on the region. At x = -4 the pattern
// covers columns -4 to -1 and is outside; at x = -3 its last column is still drawn.
bool outside(const Jbf2HalftoneGrid& g, std::int64_t x, std::int64_t y) {
    return x + 4 <= 0 || x >= g.width || y + 4 <= 0 || y >= g.height;
}

// The region as the grid formula draws it, cell by cell with 64-bit products.
BitPage model(const Jbf2HalftoneGrid& g, const std::vector<BitPage>& patterns,
              const std::vector<std::uint32_t>& values) {
    BitPage page = qvccitt_testing::blank_page(g.width, g.height);
    for (std::uint32_t mg = 0; mg < g.grid_height; ++mg) {
        for (std::uint32_t ng = 0; ng < g.grid_width; ++ng) {
            const std::uint32_t v = values[std::size_t{mg} * g.grid_width + ng];
            // A value without a pattern leaves the page as it is, which is what the decoder must
            // do besides recording its error.
            if (v >= patterns.size()) {
                continue;
            }
            for (std::uint32_t py = 0; py < 4; ++py) {
                for (std::uint32_t px = 0; px < 4; ++px) {
                    const std::int64_t x = cell_x(g, mg, ng) + px;
                    const std::int64_t y = cell_y(g, mg, ng) + py;
                    // Clipping is done per pixel, so a cell across an edge keeps the part that
                    // lies inside. Skipped cells need no test of their own: all their pixels fail
                    // here.
                    if (x < 0 || y < 0 || x >= g.width || y >= g.height) {
                        continue;
                    }
                    // Four pixels fit the first byte of a pattern row, with pixel 0 in its top
                    // bit.
                    const std::uint32_t s = (patterns[v].row(py)[0] >> (7 - px)) & 1U;
                    std::uint8_t& byte = page.row(static_cast<std::uint32_t>(y))[x / 8];
                    const std::uint32_t d = (byte >> (7 - x % 8)) & 1U;
                    // Covers the two operators the cases use, 2 for XOR and otherwise OR. A case
                    // with another operator needs a branch here first.
                    const std::uint32_t r = g.combop == 2 ? d ^ s : d | s;
                    byte =
                        static_cast<std::uint8_t>((byte & ~(0x80 >> (x % 8))) | (r << (7 - x % 8)));
                }
            }
        }
    }
    return page;
}

class Jbf2HalftoneRegion : public testing::TestWithParam<HalftoneCase> {};

// Random gray values are drawn first, then encoded for the decoder and passed unencoded to model,
// so both pictures come from the same values.
TEST_P(Jbf2HalftoneRegion, DrawsTheGrid) {
    const HalftoneCase& c = GetParam();
    const Jbf2HalftoneGrid& g = c.grid;
    const std::vector<BitPage> patterns = make_patterns(c.patterns);
    // The smallest number of planes that can tell the patterns apart: 5 patterns take 3 planes,
    // and a single pattern takes none, so that no gray data bits are needed to name it.
    std::uint32_t depth = 0;
    while ((1U << depth) < c.patterns) {
        ++depth;
    }
    std::mt19937 random(c.patterns);
    std::vector<std::uint32_t> values(std::size_t{g.grid_width} * g.grid_height);
    BitPage skip =
        g.enable_skip ? qvccitt_testing::blank_page(g.grid_width, g.grid_height) : BitPage{};
    for (std::uint32_t mg = 0; mg < g.grid_height; ++mg) {
        for (std::uint32_t ng = 0; ng < g.grid_width; ++ng) {
            std::uint32_t& v = values[std::size_t{mg} * g.grid_width + ng];
            v = random() % c.patterns;
            // The skip bitmap is worked out from the positions, since the encoder must leave out
            // the same cells as the decoder. Forcing the value to 0 does not alter the model's
            // page, because such a cell has no pixel on it.
            if (g.enable_skip && outside(g, cell_x(g, mg, ng), cell_y(g, mg, ng))) {
                skip.set(ng, mg);
                v = 0;  // not coded in any plane
            }
        }
    }
    // The value must still fit the planes to get through the encoder: with 3 patterns the depth is
    // 2, so 3 can be coded but names no pattern.
    if (c.bad_cell != ~0U) {
        values[c.bad_cell] = c.patterns;
    }
    const std::vector<std::uint8_t> dictionary = jbf2_pattern_dictionary_data(patterns);
    const std::vector<std::uint8_t> region = jbf2_halftone_region_data(
        g, jbf2_encode_gray_planes(values, g.grid_width, g.grid_height, depth, 0, skip));

    JBF2Error error = 0;
    JBF2IoBuffer* source = jbf2_io_buffer_new(&error, dictionary.data(),
                                              static_cast<std::uint32_t>(dictionary.size()));
    JBF2Io* io = jbf2_io_new(&error);
    jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    JBF2Pattern* dict = jbf2_pattern_new(&error);
    jbf2_pattern_read(dict, static_cast<std::uint32_t>(dictionary.size()), io);
    ASSERT_EQ(jbf2_pattern_count(dict), c.patterns);
    // The reader stays the same while its source is switched to the region data, so the dictionary
    // has to be read completely before this point.
    jbf2_io_buffer_reset(source, region.data(), static_cast<std::uint32_t>(region.size()));
    JBF2Halftone* halftone = jbf2_halftone_new(&error);
    jbf2_halftone_read(halftone, dict, io);
    const JBF2Bitmap* bitmap = jbf2_halftone_get_bitmap(halftone);
    // Rows are collected at full stride, so padding counts too: the last 2 bits of a 30-pixel row
    // must equal the model's.
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < jbf2_bitmap_height(bitmap); ++y) {
        rows.insert(rows.end(), jbf2_bitmap_line(bitmap, y),
                    jbf2_bitmap_line(bitmap, y) + jbf2_bitmap_stride(bitmap));
    }
    const BitPage want = model(g, patterns, values);
    EXPECT_EQ(rows, want.rows);
    // The bad cell must be reported although the picture above is complete without it; in the
    // other cases any recorded error fails the test.
    EXPECT_EQ(error, c.bad_cell != ~0U ? JBF2_ERROR_PATTERN_NOT_FOUND : 0);
    if (c.jbig2dec) {
        std::vector<std::uint8_t> stream =
            jbf2_segment(0, 48, jbf2_page_info_data(g.width, g.height));
        // The halftone segment refers to segment 1, the dictionary, so that one has to come before
        // it in the stream. Type 49 ends the page.
        for (const auto& segment : {jbf2_segment(1, 16, dictionary),
                                    jbf2_segment(2, 22, region, {1}), jbf2_segment(3, 49, {})}) {
            stream.insert(stream.end(), segment.begin(), segment.end());
        }
        EXPECT_EQ(jbf2_jbig2dec_page(stream), want.rows);
    }
    jbf2_halftone_free(halftone);
    jbf2_pattern_free(dict);
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
}

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Jbf2HalftoneRegion, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pattern dictionary decoded from the test encoder's data, and gray values 0 to 3 as two
// Gray-coded planes.
struct CellInputs {
    JBF2Error error = 0;
    JBF2Pattern* patterns = nullptr;
    std::vector<std::uint32_t> values;
    const JBF2Bitmap* planes[2] = {};

    // Expects one value from 0 to 3 for each grid cell, row by row, so that every plane pixel is
    // set. The reader and its buffer are freed here; the decoded patterns stay in use until the
    // destructor.
    CellInputs(const std::vector<BitPage>& pages, std::uint32_t grid_width,
               std::uint32_t grid_height, std::vector<std::uint32_t> cell_values)
        : values(std::move(cell_values)) {
        const std::vector<std::uint8_t> dictionary = jbf2_pattern_dictionary_data(pages);
        JBF2IoBuffer* source = jbf2_io_buffer_new(&error, dictionary.data(),
                                                  static_cast<std::uint32_t>(dictionary.size()));
        JBF2Io* io = jbf2_io_new(&error);
        jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
        patterns = jbf2_pattern_new(&error);
        jbf2_pattern_read(patterns, static_cast<std::uint32_t>(dictionary.size()), io);
        jbf2_io_free(io);
        jbf2_io_buffer_free(source);
        for (const JBF2Bitmap*& plane : planes) {
            plane = jbf2_bitmap_new_with(&error, grid_width, grid_height, 0, 0, JBF2_OP_XOR);
        }
        for (std::uint32_t i = 0; i < values.size(); ++i) {
            // Gray coding, the reverse of what gray_values undoes. The value 2 becomes 2 ^ 1 = 3,
            // a 1 in both planes; decoding takes 1 from plane 1, then 1 ^ 1 = 0 from plane 0,
            // which is 2 again.
            const std::uint32_t gray = values[i] ^ (values[i] >> 1);
            for (std::uint32_t p = 0; p < 2; ++p) {
                jbf2_bitmap_set_pixel(const_cast<JBF2Bitmap*>(planes[p]), i % grid_width,
                                      i / grid_width, (gray >> p) & 1U);
            }
        }
    }
    ~CellInputs() {
        for (const JBF2Bitmap* plane : planes) {
            jbf2_bitmap_free(const_cast<JBF2Bitmap*>(plane));
        }
        jbf2_pattern_free(patterns);
    }
    // The result points into this object, so it must not outlive it.
    JBF2GrayPlanes gray() const { return {planes, 2}; }
};

std::vector<std::uint8_t> all_rows(const JBF2Bitmap* bitmap) {
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < jbf2_bitmap_height(bitmap); ++y) {
        rows.insert(rows.end(), jbf2_bitmap_line(bitmap, y),
                    jbf2_bitmap_line(bitmap, y) + jbf2_bitmap_stride(bitmap));
    }
    return rows;
}

// Patterns of every width around the narrow and the word-wide placements' limits, with every
// operator, on cells inside the region and across its edges, land as the pixel loop places
// them.
TEST(Jbf2HalftoneCells, PlacedAsThePixelLoopPlacesThem) {
    constexpr std::uint32_t grid_width = 9;
    constexpr std::uint32_t grid_height = 5;
    // Widths up to 16 can take place_narrow, but 16 only at shift 0 and 15 at shift 0 or 1. A
    // width of 57 at shift 7 just fills the 64-bit word, while 58 and 64 go to jbf2_bitmap_copy.
    for (const std::uint32_t pw : {1U, 7U, 8U, 9U, 15U, 16U, 17U, 57U, 58U, 64U}) {
        std::vector<BitPage> pages;
        for (std::uint32_t i = 0; i < 4; ++i) {
            pages.push_back(jbf2_random_page(pw, 3, pw * 4 + i));
        }
        std::mt19937 random(pw);
        std::vector<std::uint32_t> values(grid_width * grid_height);
        for (std::uint32_t& v : values) {
            v = random() % 4;
        }
        CellInputs in(pages, grid_width, grid_height, values);
        // Four patterns cover all values of two planes, so every_value_drawn holds and cells off
        // the region are passed over without a lookup.
        ASSERT_EQ(jbf2_pattern_count(in.patterns), 4U);
        // Cells from left of the region to past its right edge, a little rotated.
        const JBF2Grid grid{grid_width,
                            grid_height,
                            -static_cast<std::int32_t>(pw) * 128,
                            -300,
                            static_cast<std::uint16_t>(pw * 200 + 300),
                            40};
        // The grid also crosses the top edge. Cell 0 of row 0 has y = -300 >> 8 = -2, so only the
        // last of its pattern's 3 rows is visible. From cell 6 on, -540 >> 8 = -3 puts the pattern
        // wholly above the region.
        for (std::int32_t op = JBF2_OP_OR; op <= JBF2_OP_REPLACE; ++op) {
            const BitPage background = jbf2_random_page(pw * 7 + 5, 14, op + 1);
            JBF2Bitmap* ours = jbf2_bitmap_new_with(&in.error, background.width, 14, 0, 0, op);
            JBF2Bitmap* want = jbf2_bitmap_new_with(&in.error, background.width, 14, 0, 0, op);
            for (std::uint32_t y = 0; y < 14; ++y) {
                for (std::uint32_t x = 0; x < background.width; ++x) {
                    const std::uint32_t v = (background.row(y)[x / 8] >> (7 - x % 8)) & 1U;
                    jbf2_bitmap_set_pixel(ours, x, y, v);
                    jbf2_bitmap_set_pixel(want, x, y, v);
                }
            }
            jbf2_draw_cells(ours, grid, op, in.patterns, in.gray(), &in.error);
            // Positions are computed from the formula here, not with JBF2GridWalk, which keeps the
            // expected picture independent of the walk.
            for (std::uint32_t mg = 0; mg < grid_height; ++mg) {
                for (std::uint32_t ng = 0; ng < grid_width; ++ng) {
                    const std::int64_t x = (std::int64_t{grid.x} + mg * grid.step_y +
                                            std::int64_t{ng} * grid.step_x) >>
                                           8;
                    const std::int64_t y = (std::int64_t{grid.y} + mg * grid.step_x -
                                            std::int64_t{ng} * grid.step_y) >>
                                           8;
                    jbf2_reference_copy(want,
                                        jbf2_pattern_nth(in.patterns, values[mg * grid_width + ng]),
                                        0, 0, pw, 3, x, y, op);
                }
            }
            EXPECT_EQ(all_rows(ours), all_rows(want))
                << "pattern width " << pw << " operator " << op;
            jbf2_bitmap_free(ours);
            jbf2_bitmap_free(want);
        }
        EXPECT_EQ(in.error, 0);
    }
}

// Cells a few to a pixel place (steps below one pixel, and of 0) with every operator, some of
// them across the region's edges, land as the pixel loop places them one after the other;
// rows of random values, and rows of one value each.
TEST(Jbf2HalftoneCells, CellsSharingAPlaceLandAsThePixelLoopPlacesThem) {
    constexpr std::uint32_t grid_width = 150;
    constexpr std::uint32_t grid_height = 6;
    // Three patterns for two planes leave the value 3 without one, so every_value_drawn is false
    // and the cells off the region are visited as well.
    const std::vector<BitPage> pages = {jbf2_random_page(5, 3, 1), jbf2_random_page(5, 3, 2),
                                        jbf2_random_page(5, 3, 3)};
    std::mt19937 random(11);
    std::vector<std::uint32_t> values(grid_width * grid_height);
    // Of the 900 values the first 450 are random, which is rows 0 to 2. Rows 3, 4 and 5 hold only
    // 0, 1 and 2, giving take_shared_cells runs longer than its 64-cell minimum.
    for (std::uint32_t i = 0; i < values.size(); ++i) {
        values[i] = i < values.size() / 2 ? random() % 3 : i / grid_width % 3;
    }
    CellInputs in(pages, grid_width, grid_height, values);
    // Steps of 0 put all 900 cells at (2, 1). There each one-value row is a single add_many of 150
    // cells, an even number, which cancels under XOR. With x = -16000 and a step of 128, cells 0
    // to 116 of a row end left of the region, so a one-value row passes them in one go.
    const JBF2Grid grids[] = {{grid_width, grid_height, -600, -200, 70, 20},
                              {grid_width, grid_height, 512, 256, 0, 0},
                              {grid_width, grid_height, 256, 0, 256, 0},
                              {grid_width, grid_height, -300, 700, 3, 1},
                              {grid_width, grid_height, -16000, 0, 128, 0},
                              {grid_width, grid_height, -1000, 900, 100, 90}};
    for (const JBF2Grid& grid : grids) {
        for (std::int32_t op = JBF2_OP_OR; op <= JBF2_OP_REPLACE; ++op) {
            const BitPage background = jbf2_random_page(24, 10, op + 7);
            JBF2Bitmap* ours = jbf2_bitmap_new_with(&in.error, 24, 10, 0, 0, op);
            JBF2Bitmap* want = jbf2_bitmap_new_with(&in.error, 24, 10, 0, 0, op);
            for (std::uint32_t y = 0; y < 10; ++y) {
                // A row of 24 pixels is exactly 3 bytes, so no padding bits are involved.
                std::copy_n(background.row(y), 3, jbf2_bitmap_line(ours, y));
                std::copy_n(background.row(y), 3, jbf2_bitmap_line(want, y));
            }
            jbf2_draw_cells(ours, grid, op, in.patterns, in.gray(), &in.error);
            // Single next_cell steps give the expected positions, against which the jumps of
            // skip_cells in the drawing code are measured.
            JBF2GridWalk walk(grid);
            for (std::uint32_t mg = 0; mg < grid_height; ++mg, walk.next_row()) {
                for (std::uint32_t ng = 0; ng < grid_width; ++ng, walk.next_cell()) {
                    jbf2_reference_copy(
                        want, jbf2_pattern_nth(in.patterns, values[mg * grid_width + ng]), 0, 0,
                        5, 3, walk.px(), walk.py(), op);
                }
            }
            EXPECT_EQ(all_rows(ours), all_rows(want))
                << "steps " << grid.step_x << ", " << grid.step_y << " operator " << op;
            jbf2_bitmap_free(ours);
            jbf2_bitmap_free(want);
        }
    }
    EXPECT_EQ(in.error, 0);
}

// A cell far off the region draws nothing, but a gray value without a pattern is found there
// too.
TEST(Jbf2HalftoneCells, ValueWithoutPatternOffTheRegion) {
    // Three patterns again leave the value 3 free for the cell that lies off the region.
    const std::vector<BitPage> pages(3, jbf2_solid_page(4, 4));
    CellInputs in(pages, 2, 1, {1, 3});
    ASSERT_EQ(jbf2_pattern_count(in.patterns), 3U);
    JBF2Bitmap* region = jbf2_bitmap_new_with(&in.error, 16, 4, 0, 0, JBF2_OP_OR);
    // Cell 0 at (0, 0), cell 1 at (255, 0).
    jbf2_draw_cells(region, {2, 1, 0, 0, 0xFFFF, 0}, JBF2_OP_OR, in.patterns, in.gray(), &in.error);
    // take_cells looks up the pattern before it tests the run, which is why cell 1 is reported
    // although x = 255 is far past the 16 columns.
    EXPECT_EQ(in.error, JBF2_ERROR_PATTERN_NOT_FOUND);
    EXPECT_EQ(jbf2_bitmap_get_pixel(region, 3, 3), 1U);
    // Pixel (3, 3) is the last one of cell 0's pattern and (4, 0) the first to its right, so
    // together they show that only cell 0 was drawn.
    EXPECT_EQ(jbf2_bitmap_get_pixel(region, 4, 0), 0U);
    jbf2_bitmap_free(region);
}

// Every row outside the run of rows that can reach the region has no run of cells.
TEST(Jbf2HalftoneCells, RowsOffTheRegionLieBeforeAndAfterTheRowRun) {
    std::mt19937 random(7);
    // Starts range from -32 to just under 32 pixels around a 20 x 12 region, with steps below 4
    // pixels, so rows fall before, on and after it. Steps and pattern sizes of 0 come up too.
    for (int i = 0; i < 3000; ++i) {
        const JBF2Grid grid{static_cast<std::uint32_t>(random() % 12 + 1),
                            static_cast<std::uint32_t>(random() % 40 + 1),
                            static_cast<std::int32_t>(random() % 16384) - 8192,
                            static_cast<std::int32_t>(random() % 16384) - 8192,
                            static_cast<std::uint16_t>(random() % 1024),
                            static_cast<std::uint16_t>(random() % 1024)};
        const std::int64_t pw = random() % 6;
        const std::int64_t ph = random() % 6;
        const JBF2RowRun rows = jbf2_rows_touching(grid, pw, ph, 20, 12);
        ASSERT_LE(rows.first, rows.end);
        ASSERT_LE(rows.end, grid.height);
        JBF2GridWalk walk(grid);
        for (std::uint32_t mg = 0; mg < grid.height; ++mg, walk.next_row()) {
            const JBF2CellRun run = jbf2_cells_touching(walk, grid, pw, ph, 20, 12);
            if (mg < rows.first || mg >= rows.end) {
                // The end must be 0, not merely equal to first: these rows fail one of the four
                // bounds for which jbf2_cells_touching returns {0, 0}. The reverse is not checked,
                // since a row inside the row run may still have no cells that reach the region.
                EXPECT_EQ(run.end, 0U) << "row " << mg << " of case " << i;
            }
        }
    }
}

TEST(Jbf2Pixmap, GrayCodedPlanesAndDepthLimit) {
    JBF2Error error = 0;
    JBF2Pixmap* pixmap = jbf2_pixmap_new_with(&error, 5, 3, 6);
    // In binary 45 is 101101, so the value needs all 6 planes and has both set and clear bits to
    // get right.
    jbf2_pixmap_set_pixel(pixmap, 4, 2, 45);
    jbf2_pixmap_set_pixel(pixmap, 5, 2, 7);  // outside
    EXPECT_EQ(jbf2_pixmap_get_pixel(pixmap, 4, 2), 45U);
    EXPECT_EQ(jbf2_pixmap_get_pixel(pixmap, 0, 0), 0U);
    EXPECT_EQ(jbf2_pixmap_depth(pixmap), 6U);
    jbf2_pixmap_free(pixmap);
    // One plane more than a 32-bit gray value has bits. The call returns null, so there is nothing
    // to free.
    EXPECT_EQ(jbf2_pixmap_new_with(&error, 5, 3, 33), nullptr);
    EXPECT_EQ(error, JBF2_ERROR_INVALID_DEPTH);
}

TEST(Jbf2Pixmap, MmrPlaneWithoutEofb) {
    // One 8 x 1 plane: V0, then nothing where EOFB must follow.
    const std::vector<std::uint8_t> data = {0x80};
    JBF2Error error = 0;
    JBF2IoBuffer* source = jbf2_io_buffer_new(&error, data.data(), 1);
    JBF2Io* io = jbf2_io_new(&error);
    jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    JBF2Pixmap* pixmap = jbf2_pixmap_new_with(&error, 8, 1, 1);
    // V0 is the single bit 1 and completes the white row. The 7 zero bits left are too few for an
    // EOFB, which takes 24.
    jbf2_pixmap_read_mmr(pixmap, io);
    EXPECT_EQ(error, JBF2_ERROR_MMR_LACKS_EOF);
    jbf2_pixmap_free(pixmap);
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
}

// One dictionary header with the amount of data behind it, and whether reading it must be refused.
struct PatternHeaderCase {
    const char* name;
    std::uint8_t flags;
    std::uint8_t width;
    std::uint8_t height;
    std::uint32_t graymax;
    std::uint32_t coded;  // zero bytes after the header
    bool refused;
};

// The pairs sit on both sides of a limit. A graymax of 0xFFFF declares 65536 patterns and passes,
// one more is refused even at 1 x 1. A graymax of 31 declares 32 patterns of 255 x 255, or 2080800
// pixels: 3 coded bytes are refused, 4 are accepted. An MMR row takes at least one bit, so 255
// rows need 32 bytes; 31 bytes have only 248 bits.
const PatternHeaderCase pattern_headers[] = {
    {"width_past_32_bits", 0, 255, 255, 0xFFFFFFFFU, 2, true},
    {"count_past_cap_in_a_tiny_bitmap", 0, 1, 1, 0x10000, 64, true},
    {"count_at_cap", 0, 1, 1, 0xFFFF, 0, false},
    {"arith_pixels_past_the_data", 0, 255, 255, 31, 3, true},
    {"arith_pixels_within_the_data", 0, 255, 255, 31, 4, false},
    {"mmr_rows_past_the_data", 1, 1, 255, 0, 31, true},
    {"mmr_rows_within_the_data", 1, 1, 255, 0, 32, false},
};

class Jbf2PatternHeader : public testing::TestWithParam<PatternHeaderCase> {};

// A header declaring more than its data can carry is refused before anything is allocated.
TEST_P(Jbf2PatternHeader, RefusesWhatTheDataCannotBack) {
    const PatternHeaderCase& c = GetParam();
    std::vector<std::uint8_t> data = {c.flags,
                                      c.width,
                                      c.height,
                                      static_cast<std::uint8_t>(c.graymax >> 24),
                                      static_cast<std::uint8_t>(c.graymax >> 16),
                                      static_cast<std::uint8_t>(c.graymax >> 8),
                                      static_cast<std::uint8_t>(c.graymax)};
    // The header is 7 bytes, graymax stored high byte first. The length passed to the reader
    // counts these bytes as well as the zeros added here.
    data.resize(data.size() + c.coded);
    const auto length = static_cast<std::uint32_t>(data.size());
    JBF2Error error = 0;
    JBF2IoBuffer* source = jbf2_io_buffer_new(&error, data.data(), length);
    JBF2Io* io = jbf2_io_new(&error);
    jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    JBF2Pattern* dict = jbf2_pattern_new(&error);
    jbf2_pattern_read(dict, length, io);
    // A refused dictionary must look empty: no count left over from the header, and a null pattern
    // instead of a pointer.
    if (c.refused) {
        EXPECT_EQ(error, JBF2_ERROR_OUT_OF_MEMORY);
        EXPECT_EQ(jbf2_pattern_count(dict), 0U);
        EXPECT_EQ(jbf2_pattern_nth(dict, 0), nullptr);
    } else {
        // The zero bytes need not decode without error, so only the refusal's own error is ruled
        // out.
        EXPECT_NE(error, JBF2_ERROR_OUT_OF_MEMORY);
        // The addition is done in 64 bits, since in 32 bits a graymax of 0xFFFFFFFF would wrap to
        // 0.
        EXPECT_EQ(jbf2_pattern_count(dict), std::uint64_t{c.graymax} + 1);
    }
    jbf2_pattern_free(dict);
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
}

INSTANTIATE_TEST_SUITE_P(Cases, Jbf2PatternHeader, testing::ValuesIn(pattern_headers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
