#pragma once

namespace kel::errordiffusion_kernel {

// A cell that receives a share of a pixel's error: column offset, row (0 current, 1 next,
// 2 after next).
struct Cell {
    int dx;
    int dy;
};

// Floyd-Steinberg in 1/16; the cell right below-right gets what the other shares leave.
struct BuiltIn1 {
    static constexpr int rows = 2, margin = 1, divisor = 16, count = 3;
    static constexpr Cell cells[count] = {{1, 0}, {-1, 1}, {0, 1}};
    static constexpr unsigned char weights[count] = {7, 3, 5};
    static constexpr bool remainder = true;
    static constexpr Cell rest = {1, 1};
};

// Jarvis-Judice-Ninke in 1/48; rounding remainders are dropped.
struct BuiltIn2 {
    static constexpr int rows = 3, margin = 2, divisor = 48, count = 12;
    static constexpr Cell cells[count] = {{1, 0}, {2, 0},  {-2, 1}, {-1, 1}, {0, 1}, {1, 1},
                                          {2, 1}, {-2, 2}, {-1, 2}, {0, 2},  {1, 2}, {2, 2}};
    static constexpr unsigned char weights[count] = {7, 5, 3, 5, 7, 5, 3, 1, 3, 5, 3, 1};
    static constexpr bool remainder = false;
    static constexpr Cell rest = {0, 0};
};

// Shiau-Fan in 1/16.
struct BuiltIn3 {
    static constexpr int rows = 2, margin = 3, divisor = 16, count = 5;
    static constexpr Cell cells[count] = {{1, 0}, {-3, 1}, {-2, 1}, {-1, 1}, {0, 1}};
    static constexpr unsigned char weights[count] = {8, 1, 1, 2, 4};
    static constexpr bool remainder = false;
    static constexpr Cell rest = {0, 0};
};

// The caller's kernels in 1/256: cells in the order of the weights, which run backwards over
// the kernel in raster order. `taken` weights are read; the first `skipped` count only in
// the sum check.
struct Weighted1 {
    static constexpr int rows = 2, margin = 1, divisor = 256, count = 3, taken = 4, skipped = 1;
    static constexpr Cell cells[count] = {{0, 1}, {-1, 1}, {1, 0}};
    static constexpr bool remainder = true;
    static constexpr Cell rest = {1, 1};
};

struct Weighted2 {
    static constexpr int rows = 3, margin = 2, divisor = 256, count = 12, taken = 12, skipped = 0;
    static constexpr Cell cells[count] = {{2, 2}, {1, 2}, {0, 2},  {-1, 2}, {-2, 2}, {2, 1},
                                          {1, 1}, {0, 1}, {-1, 1}, {-2, 1}, {2, 0},  {1, 0}};
    static constexpr bool remainder = false;
    static constexpr Cell rest = {0, 0};
};

struct Weighted3 {
    static constexpr int rows = 2, margin = 3, divisor = 256, count = 9, taken = 9, skipped = 0;
    static constexpr Cell cells[count] = {{2, 1},  {1, 1}, {0, 1}, {-1, 1}, {-2, 1},
                                          {-3, 1}, {3, 0}, {2, 0}, {1, 0}};
    static constexpr bool remainder = false;
    static constexpr Cell rest = {0, 0};
};

}  // namespace kel::errordiffusion_kernel
