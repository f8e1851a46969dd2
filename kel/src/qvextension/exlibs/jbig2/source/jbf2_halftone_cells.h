#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pattern.h"

// A halftone region's grid: its size in cells, the first cell's position and the steps, in
// 1/256 pixel.
struct JBF2Grid {
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t x;
    std::int32_t y;
    std::uint16_t step_x;
    std::uint16_t step_y;
};

// Grid positions in 1/256 pixel, stepped in 64 bits: HGX + mg HRY + ng HRX overflows 32.
struct JBF2GridWalk {
    std::int64_t row_x;
    std::int64_t row_y;
    std::int64_t x;
    std::int64_t y;
    const JBF2Grid& grid;

    explicit JBF2GridWalk(const JBF2Grid& g)
        : row_x(g.x), row_y(g.y), x(row_x), y(row_y), grid(g) {}
    void next_cell() {
        x += grid.step_x;
        y -= grid.step_y;
    }
    void skip_cells(std::uint32_t n) {
        x += std::int64_t{n} * grid.step_x;
        y -= std::int64_t{n} * grid.step_y;
    }
    void next_row() { skip_rows(1); }
    void skip_rows(std::uint32_t n) {
        row_x += std::int64_t{n} * grid.step_y;
        row_y += std::int64_t{n} * grid.step_x;
        x = row_x;
        y = row_y;
    }
    // Arithmetic shift of a signed 64-bit value: rounds down.
    std::int64_t px() const { return x >> 8; }
    std::int64_t py() const { return y >> 8; }
};

// The run [first, end) of a grid row's cells whose patterns of pw x ph can reach into a region
// of width x height (the others are the cells the skip bitmap marks): along a row the cells' x
// never falls and y never rises, so the others lie before or after the run.
struct JBF2CellRun {
    std::uint32_t first;
    std::uint32_t end;
};
JBF2CellRun jbf2_cells_touching(const JBF2GridWalk& row, const JBF2Grid& grid, std::int64_t pw,
                                std::int64_t ph, std::int64_t width, std::int64_t height) noexcept;

// The grid rows [first, end) outside which no row has a cell whose pattern of pw x ph can reach
// into a region of width x height: a row's cells lie further right and down than the row
// before's, so the rows off the region's left or top come first and those off its right or
// bottom last.
struct JBF2RowRun {
    std::uint32_t first;
    std::uint32_t end;
};
JBF2RowRun jbf2_rows_touching(const JBF2Grid& grid, std::int64_t pw, std::int64_t ph,
                              std::int64_t width, std::int64_t height) noexcept;

// The gray-scale image's bit planes, plane depth - 1 the most significant bit of each
// Gray-coded value.
struct JBF2GrayPlanes {
    const JBF2Bitmap* const* planes;
    std::uint32_t depth;
};

// Combines the pattern of each cell's gray value onto the region with the operator, cell by
// cell, row by row; a value without a pattern records error 21 and draws nothing.
void jbf2_draw_cells(JBF2Bitmap* region, const JBF2Grid& grid, std::int32_t op,
                     const JBF2Pattern* patterns, const JBF2GrayPlanes& gray,
                     JBF2Error* owner) noexcept;
