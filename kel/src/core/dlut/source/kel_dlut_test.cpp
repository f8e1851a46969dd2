/*
 * Checks the tetrahedral grid-table operation through a source-to-reader chain, with tables whose
 * right answer is known in advance. interpolate() sends one row of pixels through a Table, while
 * grid_offset() and fill_table() build tables in either axis order. The tests cover affine maps,
 * exact 8-bit cell weights, conversion between table depths, ties between fractions, and both axis
 * orders. The last test expects each refusal to record a particular code, text, file and line, so
 * it depends on the places in the sources where those statuses are raised.
 */
#include "kel/src/core/dlut/public/kel_dlut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/dlut/source/kel_dlutstatus.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"

namespace kel {
namespace {

using image_test::as_bytes;
using image_test::as_samples;
using image_test::Image;
using image_test::Job;
using image_test::Outcome;

// The status keeps the last part of a source path.
std::string file_of(const char* path) {
    const std::string p(path);
    // For a path without a slash rfind() returns npos, and npos + 1 wraps to 0, so the whole
    // string is returned.
    return p.substr(p.rfind('/') + 1);
}

// The table arguments of engine() in one value. The tests fill it by position, so the order of the
// fields matters.
struct Table {
    unsigned short bits = 8;
    unsigned short outputs = 1;
    unsigned short grid = 2;
    bool last_fastest = true;
    std::vector<unsigned char> bytes;
};

// One row of pixels of n channels at the given depth through the table.
template <class T>
Outcome interpolate(const std::vector<T>& pixels, unsigned short n, const Table& table,
                    const KEL_ColorType* color = nullptr) {
    Image in;
    in.bits = sizeof(T) * 8;
    in.channels = n;
    // The pixel count must be a multiple of n; a remainder would be dropped by the division while
    // its samples stay in bytes.
    in.width = pixels.size() / n;
    in.bytes = as_bytes(pixels);
    return image_test::run(&in, [&](Job& job, KEL_Engine* previous) {
        return KEL_DLutTetrahedron(job).engine(previous, table.bits, table.outputs, table.grid,
                                               table.last_fastest, table.bytes.data(), color);
    });
}

// Grid point index of coordinates g under the table's axis order.
std::uint64_t grid_offset(const std::vector<unsigned>& g, unsigned m, bool last_fastest) {
    // Reads the coordinates as digits in base m, the slowest axis first. For g = {1, 2} and m = 5
    // the index is 1 * 5 + 2 = 7 with the last channel fastest, and 2 * 5 + 1 = 11 with the first
    // channel fastest.
    std::uint64_t offset = 0;
    const std::size_t n = g.size();
    for (std::size_t i = 0; i < n; ++i) {
        offset = offset * m + g[last_fastest ? i : n - 1 - i];
    }
    return offset;
}

// A table whose output c at grid coordinates g is f(c, sample values of g).
template <class F>
Table fill_table(unsigned short bits, unsigned short n, unsigned short d, unsigned short m,
                 bool last_fastest, F f) {
    Table table{bits, d, m, last_fastest, {}};
    std::uint64_t points = 1;
    for (unsigned k = 0; k < n; ++k) {
        points *= m;
    }
    const double max = bits == 8 ? 255.0 : 65535.0;
    std::vector<std::uint16_t> samples(points * d);
    std::vector<unsigned> g(n, 0);
    std::vector<double> v(n);
    for (std::uint64_t p = 0; p < points; ++p) {
        for (unsigned k = 0; k < n; ++k) {
            // Spreads the m grid points evenly from 0 to max: with m = 4 at 8 bits the coordinates
            // 0 to 3 stand for 0, 85, 170 and 255.
            v[k] = g[k] * max / (m - 1);
        }
        // The walk over g is the same for both layouts; only this offset depends on the axis
        // order.
        const std::uint64_t at = grid_offset(g, m, last_fastest) * d;
        for (unsigned c = 0; c < d; ++c) {
            // f must stay within 0 ... max, since the rounded value is stored unclamped and 8-bit
            // tables narrow it to a byte below.
            samples[at + c] = static_cast<std::uint16_t>(std::lround(f(c, v)));
        }
        // Counts g up like an odometer: the last coordinate advances, and one that reaches m
        // returns to 0 and carries to its left. With n = 2 and m = 2 the order is 00, 01, 10, 11.
        for (unsigned k = n; k-- > 0;) {
            if (++g[k] < m) {
                break;
            }
            g[k] = 0;
        }
    }
    if (bits == 16) {
        table.bytes = as_bytes(samples);
    } else {
        table.bytes.assign(samples.begin(), samples.end());
    }
    return table;
}

// Two affine maps of the sample values that stay within 0 ... max: a weighted mean and the
// complement of another.
double affine(unsigned c, const std::vector<double>& v, double max) {
    double sum = 0, weights = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        // Output 0 weights the channels 1, 2, 3, 4, 5 and output 1 weights them 3, 7, 11, 5, 9.
        // Within an output no two of up to five channels share a weight, so mixing up channels
        // changes the result.
        const double w = c == 0 ? 1.0 + k : 3.0 + 2.0 * ((k * 7) % 5);
        sum += w * v[k];
        weights += w;
    }
    return c == 0 ? sum / weights : max - sum / weights;
}

// Interpolation in a simplex reproduces an affine function exactly, so the expected output comes
// from affine() itself, with no second interpolator. What remains is rounding, once in the table
// entries and once in the output, which the tolerance of 1 covers.
template <class T>
void expect_affine(unsigned short n, unsigned short m, bool last_fastest) {
    const double max = sizeof(T) == 1 ? 255.0 : 65535.0;
    const Table table =
        fill_table(sizeof(T) * 8, n, 2, m, last_fastest,
                   [max](unsigned c, const std::vector<double>& v) { return affine(c, v, max); });
    std::mt19937 random(n * 100 + m);
    std::uniform_int_distribution<unsigned> sample(0, static_cast<unsigned>(max));
    std::vector<T> pixels(n * 2, 0);  // black, then white
    std::fill(pixels.begin() + n, pixels.end(), static_cast<T>(max));
    // Counts samples, not pixels: 300 * n samples make 300 random pixels of n channels after the
    // black and the white one.
    for (int i = 0; i < 300 * n; ++i) {
        pixels.push_back(static_cast<T>(sample(random)));
    }
    const Outcome out = interpolate(pixels, n, table);
    ASSERT_TRUE(out.built) << out.message << " line " << out.line;
    const std::vector<T> got = as_samples<T>(out.image.bytes);
    const std::size_t count = pixels.size() / n;
    for (std::size_t p = 0; p < count; ++p) {
        std::vector<double> v(pixels.begin() + p * n, pixels.begin() + (p + 1) * n);
        for (unsigned c = 0; c < 2; ++c) {
            ASSERT_NEAR(got[p * 2 + c], affine(c, v, max), 1.0)
                << "n " << n << " m " << m << " pixel " << p << " channel " << c;
        }
    }
}

TEST(DLutTetrahedron, AffineTablesAreReproducedWithinOneStep) {
    for (unsigned short n = 1; n <= 5; ++n) {
        // Leaves out 65 points from four channels on (65^4 is about 17.9 million) and 33 points
        // with five (about 39 million); 17^5, about 1.4 million, still runs.
        for (unsigned short m : {2, 17, 33, 65}) {
            // Tables past a few million points are left to the size checks.
            if (std::pow(double(m), n) > 5e6) {
                continue;
            }
            for (bool last_fastest : {true, false}) {
                expect_affine<unsigned char>(n, m, last_fastest);
                expect_affine<unsigned short>(n, m, last_fastest);
            }
        }
    }
}

// 33 points, one input: the table is 0 up to cell + 1, where it is 255, so the output is
// (8192 + 255 * fraction) >> 14 of the cell the sample falls in.
TEST(DLutTetrahedron, EightBitSamplesFallInTheirCellsWithTheirFractions) {
    struct Case {
        unsigned char sample;
        unsigned cell;
        unsigned fraction;
    };
    // The cell and fraction come from sample * 32 / 255, the fraction in units of 1/16384. For 128
    // that is 16.0627, so cell 16 and 0.0627 * 16384 = 1028. The three samples lie just above a
    // grid point, near the middle of the range, and in the last cell.
    for (const Case c : {Case{8, 1, 64}, Case{128, 16, 1028}, Case{254, 31, 14328}}) {
        Table table{8, 1, 33, true, std::vector<unsigned char>(33, 0)};
        table.bytes[c.cell + 1] = 255;
        const Outcome out = interpolate(std::vector<unsigned char>{c.sample}, 1, table);
        ASSERT_TRUE(out.built);
        // Adding 8192, half of 16384, makes the shift round to nearest. For sample 128 the sum is
        // 8192 + 255 * 1028 = 270332, which gives 16.
        EXPECT_EQ(out.image.bytes[0], (8192 + 255 * c.fraction) >> 14) << int(c.sample);
        // The same sample with the step on the lower corner instead.
        table.bytes.assign(33, 0);
        // The lower corner gets the rest of the weight, 16384 - fraction, so the two checks
        // together pin both weights of the cell.
        table.bytes[c.cell] = 255;
        const Outcome lower = interpolate(std::vector<unsigned char>{c.sample}, 1, table);
        EXPECT_EQ(lower.image.bytes[0], (8192 + 255 * (16384 - c.fraction)) >> 14);
    }
    // 255 lands on the last grid point through the last cell.
    Table last{8, 1, 33, true, std::vector<unsigned char>(33, 0)};
    // Only the last entry is non-zero, so an output of 201 means that the last grid point got the
    // full weight.
    last.bytes[32] = 201;
    EXPECT_EQ(interpolate(std::vector<unsigned char>{255}, 1, last).image.bytes[0], 201);
}

TEST(DLutTetrahedron, TablesOfTheOtherDepthAreScaled) {
    // Four grid points lie on the samples 0, 85, 170, 255 and 0, 21845, 43690, 65535.
    const Table eight{8, 1, 4, true, {3, 100, 200, 255}};
    const Outcome wide = interpolate(std::vector<unsigned short>{0, 21845, 43690, 65535}, 1, eight);
    ASSERT_TRUE(wide.built);
    // Widening multiplies by 257, which maps 255 to 65535 exactly: 3 * 257 = 771 and 200 * 257 =
    // 51400.
    EXPECT_EQ(as_samples<unsigned short>(wide.image.bytes),
              (std::vector<unsigned short>{771, 25700, 51400, 65535}));

    // Narrowing divides by 257 and drops the remainder. 65534 and 256 each lie one below a
    // multiple of 257, so they become 254 and 0, where rounding to nearest would give 255 and 1.
    const Table sixteen{16, 1, 4, true,
                        as_bytes(std::vector<unsigned short>{65535, 65534, 257, 256})};
    const Outcome narrow = interpolate(std::vector<unsigned char>{0, 85, 170, 255}, 1, sixteen);
    ASSERT_TRUE(narrow.built);
    EXPECT_EQ(narrow.image.bytes, (std::vector<unsigned char>{255, 254, 1, 0}));
}

// A random table and the same table with the first two axes swapped: a pixel whose first two
// fractions are equal must come out the same, whichever of the two the ordering puts first.
TEST(DLutTetrahedron, EqualFractionsGiveOneOutputInEitherOrder) {
    std::mt19937 random(7);
    std::uniform_int_distribution<unsigned> sample(0, 255);
    const unsigned m = 5;
    Table table{8, 3, m, true, std::vector<unsigned char>(m * m * m * 3)};
    for (auto& b : table.bytes) {
        b = static_cast<unsigned char>(sample(random));
    }
    Table swapped = table;
    for (unsigned a = 0; a < m; ++a) {
        for (unsigned b = 0; b < m; ++b) {
            for (unsigned c = 0; c < m; ++c) {
                for (unsigned ch = 0; ch < 3; ++ch) {
                    // Entry (a, b, c) moves to (b, a, c), outputs included, so the swapped table
                    // answers for the first two channels exchanged.
                    swapped.bytes[((b * m + a) * m + c) * 3 + ch] =
                        table.bytes[((a * m + b) * m + c) * 3 + ch];
                }
            }
        }
    }
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 200; ++i) {
        const auto v = static_cast<unsigned char>(sample(random));
        const auto w = static_cast<unsigned char>(sample(random));
        // The first two samples are equal, so exchanging them leaves the pixel as it is, and both
        // tables must give the same output for it.
        pixels.insert(pixels.end(), {v, v, w});
    }
    const Outcome a = interpolate(pixels, 3, table);
    const Outcome b = interpolate(pixels, 3, swapped);
    ASSERT_TRUE(a.built && b.built);
    EXPECT_EQ(a.image.bytes, b.image.bytes);

    // The same table laid out with the first channel fastest gives the same output.
    Table first_fastest = table;
    first_fastest.last_fastest = false;
    for (unsigned i = 0; i < m; ++i) {
        for (unsigned j = 0; j < m; ++j) {
            for (unsigned k = 0; k < m; ++k) {
                for (unsigned ch = 0; ch < 3; ++ch) {
                    // Moves grid point (i, j, k) to the index it has when the first channel varies
                    // fastest: (1, 0, 0) goes from index 25 to index 1.
                    first_fastest.bytes[((k * m + j) * m + i) * 3 + ch] =
                        table.bytes[((i * m + j) * m + k) * 3 + ch];
                }
            }
        }
    }
    // 200 pixels with independent channels; equal samples would hide a mix-up of the axes.
    std::vector<unsigned char> any(600);
    for (auto& s : any) {
        s = static_cast<unsigned char>(sample(random));
    }
    EXPECT_EQ(interpolate(any, 3, table).image.bytes,
              interpolate(any, 3, first_fastest).image.bytes);
}

// One refused call: the input's depth and channels, the table, whether the input is relabelled
// with a palette, and the colour type, followed by the status code, text, source path and line
// that the call must leave.
struct Refusal {
    const char* name;
    std::uint16_t bits;
    std::uint16_t channels;
    Table table;
    bool palette;
    const KEL_ColorType* color;
    unsigned int code;
    const char* text;
    const char* path;
    unsigned int line;
};

TEST(DLutTetrahedron, RefusalsNameTheirSite) {
    namespace ds = dlut_status;
    const std::vector<unsigned char> small(4 * 16, 0);
    const Table fine{8, 1, 2, true, small};
    auto with = [&](unsigned short bits, unsigned short d, unsigned short m) {
        return Table{bits, d, m, true, small};
    };
    const Table no_table{8, 1, 2, true, {}};
    const char* e = ds::engine.text;
    const char* ep = ds::engine.path;
    // Unsupported depths are expected from the front site, the other refusals from the engine's.
    // The last number of a row must equal the line stored in the status. In the 64-bit case 65^16
    // is about 1e29, against a limit of about 1.8e19.
    const Refusal cases[] = {
        {"1-bit input", 1, 1, fine, false, nullptr, KEL_ERROR_NOT_SUPPORTED, ds::front.text,
         ds::front.path, 83},
        {"4-bit input", 4, 1, fine, false, nullptr, KEL_ERROR_NOT_SUPPORTED, ds::front.text,
         ds::front.path, 83},
        {"palette", 8, 1, fine, true, nullptr, KEL_ERROR_NOT_SUPPORTED, e, ep, 74},
        {"17 channels", 8, 17, fine, false, nullptr, KEL_ERROR_NOT_SUPPORTED, e, ep, 74},
        {"one grid point", 8, 1, with(8, 1, 1), false, nullptr, KEL_ERROR_INVALID_PARAM, e, ep, 94},
        {"66 grid points", 8, 1, with(8, 1, 66), false, nullptr, KEL_ERROR_INVALID_PARAM, e, ep,
         94},
        {"no outputs", 8, 1, with(8, 0, 2), false, nullptr, KEL_ERROR_INVALID_PARAM, e, ep, 94},
        {"17 outputs", 8, 1, with(8, 17, 2), false, nullptr, KEL_ERROR_INVALID_PARAM, e, ep, 94},
        {"12-bit table", 8, 1, with(12, 1, 2), false, nullptr, KEL_ERROR_INVALID_PARAM, e, ep, 94},
        {"no table", 8, 1, no_table, false, nullptr, KEL_ERROR_INVALID_PARAM, e, ep, 94},
        // 65^16 points do not fit in 64 bits: refused before anything is allocated.
        {"table beyond 64 bits", 8, 16, with(8, 1, 65), false, nullptr, KEL_ERROR_INVALID_PARAM, e,
         ep, 94},
        {"outputs unlike the colour type", 8, 1, with(8, 2, 2), false, KEL_ColorType::s_rgb(),
         KEL_ERROR_INVALID_PARAM, e, ep, 108},
    };
    for (const Refusal& c : cases) {
        Image in;
        in.bits = c.bits;
        in.channels = c.channels;
        in.bytes.assign(in.row_bytes(), 0);
        const Outcome out = image_test::run(&in, [&](Job& job, KEL_Engine* previous) {
            if (c.palette) {
                // The source cannot carry a palette; relabel it with one.
                KEL_Header header(job);
                // Starts from the source's own header so that the palette is the only difference,
                // and the refusal can only be due to it.
                header.copy_from(*previous->header());
                KEL_Header::KEL_Palette palette(job);
                palette.bits = 8;
                palette.channels = 1;
                palette.entries = 2;
                const unsigned char values[2] = {0, 255};
                palette.value(values, 2);
                header.palette(palette);
                previous = KEL_RewriteHeader(job).engine(previous, header);
            }
            return KEL_DLutTetrahedron(job).engine(previous, c.table.bits, c.table.outputs,
                                                   c.table.grid, true, c.table.bytes.data(),
                                                   c.color);
        });
        EXPECT_FALSE(out.built) << c.name;
        EXPECT_EQ(out.status, c.code) << c.name;
        EXPECT_EQ(out.message, c.text) << c.name;
        EXPECT_EQ(out.file, file_of(c.path)) << c.name;
        EXPECT_EQ(out.line, c.line) << c.name;
    }
    // The lambda ignores the engine it is given and passes null itself. The table is null too, yet
    // the front site is expected, so the missing upstream has to be reported before the engine
    // checks the table.
    const Outcome none = image_test::run(nullptr, [](Job& job, KEL_Engine*) {
        return KEL_DLutTetrahedron(job).engine(nullptr, 8, 1, 2, true, nullptr, nullptr);
    });
    EXPECT_EQ(none.status, KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(none.file, file_of(ds::front.path));
    EXPECT_EQ(none.line, 52u);
}

}  // namespace
}  // namespace kel
