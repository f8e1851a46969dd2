// The vector row loops of float to 8-bit samples against the scalar rule, sample for sample,
// in every build the CPU runs, and through the general engine with rows that leave a tail.
#include "kel/src/core/convertdatatype/source/kel_convertfloatrows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kel/src/core/convertdatatype/public/kel_convertsample.h"
#include "kel/src/core/convertdatatype/testing/kel_converttesting.h"

namespace kel {
namespace {

using convert_rows::Affine;
using convert_rows::Formula;
using convert_rows::Isa;

// The scalar rule of the general engine for one float.
unsigned char scalar_rule(const Affine& a, float x) {
    // Widens first, as the vector loops do; scaling in float would round differently and the
    // comparison would fail near the halves.
    const double d = x;
    const double v = a.formula == Formula::add        ? d + a.offset
                     : a.formula == Formula::multiply ? d * a.scale
                                                      : d * a.scale + a.offset;
    return kel_sample_from_double<unsigned char>(v);
}

// Copies the bits unchanged, which gives access to values that have no literal, such as a NaN with
// a chosen payload.
float from_bits(std::uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Edge values first, then random bit patterns (every class: NaNs, infinities, denormals, huge
// values) and random values around the rounding steps of 0 .. 1.
std::vector<float> samples() {
    // The order matters to the engine test, which takes its rows from the front: the 27 edge
    // values come first, so a row of 15 consists of edge values alone.
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v = {std::nanf(""),
                            -std::nanf(""),
                            from_bits(0x7f800001u),  // signalling NaN
                            inf,
                            -inf,
                            0.0f,
                            -0.0f,
                            -1.0f,
                            -0.5f,
                            0.5f,
                            254.5f,
                            255.0f,
                            255.5f,
                            std::nextafter(255.5f, 0.0f),
                            256.0f,
                            1e30f,
                            -1e30f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min() / 2,
                            0.5f / 255,
                            std::nextafter(0.5f / 255, 0.0f),
                            1.5f / 255,
                            254.5f / 255,
                            1.0f};
    // The fixed seed makes this generator deliver the same bit patterns on every run.
    std::mt19937 random(117);
    for (int i = 0; i < 3000; ++i) {
        v.push_back(from_bits(static_cast<std::uint32_t>(random())));
    }
    // The range reaches past 0 .. 255 on both sides so that the clamp is exercised too.
    std::uniform_int_distribution<int> step(-2, 257);
    std::uniform_real_distribution<float> jitter(-1e-4f, 1e-4f);
    for (int i = 0; i < 3000; ++i) {
        // Times 255 this lands within about 0.0001 of a half, where the byte changes: step 100
        // gives roughly 100.5, and the jitter decides between 100 and 101.
        v.push_back((static_cast<float>(step(random)) + 0.5f) / 255 + jitter(random) / 255);
    }
    return v;
}

// Besides ordinary scales, the table drives the double arithmetic to its limits. 1e30 * 1e300
// overflows to infinity and must give 255, 1e-300 makes tiny samples underflow to 0, and the NaN
// offset turns each value into NaN, so each byte must be 0.
const Affine affines[] = {
    {Formula::multiply, 255, 0},
    {Formula::multiply, -255, 0},
    {Formula::multiply, 1.0 / 257, 0},
    {Formula::multiply, 1e300, 0},
    {Formula::multiply, 1e-300, 0},
    {Formula::add, 1, 0},
    {Formula::add, 1, 0.5},
    {Formula::add, 1, -127.25},
    {Formula::multiply_add, 255, -0.25},
    {Formula::multiply_add, -255, 255},
    {Formula::multiply_add, 2, 1e20},
    {Formula::multiply_add, 0.5, std::numeric_limits<double>::quiet_NaN()},
};

TEST(ConvertFloatRows, EveryBuildMatchesTheScalarRule) {
    const std::vector<float> x = samples();
    std::vector<unsigned char> src(x.size() * sizeof(float) + 1);
    // Off by one byte: the loops take any alignment.
    std::memcpy(src.data() + 1, x.data(), x.size() * sizeof(float));
    for (const Isa isa : {Isa::sse2, Isa::avx2}) {
        // Where the code is not built for x86-64, isa_runs accepts scalar alone, so both builds
        // are skipped.
        if (!convert_rows::isa_runs(isa)) {
            continue;
        }
        for (const Affine& a : affines) {
            // The filler shows writes past the reported count: samples from done on must still
            // hold 0xAB.
            std::vector<unsigned char> out(x.size(), 0xAB);
            const std::uint64_t done =
                convert_rows::float_to_u8(isa, a, src.data() + 1, out.data(), x.size());
#if defined(__x86_64__)
            // samples() returns 27 + 3000 + 3000 = 6027 values, so 6016 are converted and 11
            // remain.
            EXPECT_EQ(done, x.size() / 16 * 16);
#endif
            for (std::uint64_t i = 0; i < x.size(); ++i) {
                const int want = i < done ? scalar_rule(a, x[i]) : 0xAB;
                ASSERT_EQ(out[i], want)
                    << "isa " << static_cast<int>(isa) << ", scale " << a.scale << ", offset "
                    << a.offset << ", x " << x[i] << " (sample " << i << ")";
            }
        }
    }
}

TEST(ConvertFloatRows, EngineRowsWithATailMatchTheScalarRule) {
    using namespace convert_test;
    const std::vector<float> all = samples();
    // The formula is the one whose result the engine must match. 1 + 1e-16 rounds to exactly 1 in
    // double, so the case is a plain addition. An offset of 1e-17 is too small to move a byte: 0 *
    // 255 + 1e-17 + 0.5 still truncates to 0.
    const struct {
        double scale;
        double offset;
        Formula formula;
    } cases[] = {{255, 0, Formula::multiply},
                 {1, 0, Formula::add},
                 {1 + 1e-16, 3, Formula::add},
                 {255, 1e-17, Formula::multiply},
                 {-255, 255, Formula::multiply_add}};
    // 15 is too short for a vector block, 16 is exactly one block, and 37 is two blocks and a tail
    // of 5.
    for (const std::size_t width : {std::size_t{15}, std::size_t{16}, std::size_t{37}}) {
        // Width 37 takes the 27 edge values and the first 10 random bit patterns.
        const std::vector<float> row(all.begin(), all.begin() + static_cast<long>(width));
        for (const auto& c : cases) {
            const Converted got = general(row_of(row, f), Target{u, 8, c.scale, c.offset});
            // Stops here on a refusal, since the loop below indexes the output bytes.
            ASSERT_EQ(got.out.status, 0u) << got.out.message;
            ASSERT_EQ(got.out.image.bytes.size(), width);
            const Affine a{c.formula, c.scale, c.offset};
            for (std::size_t i = 0; i < width; ++i) {
                EXPECT_EQ(got.out.image.bytes[i], scalar_rule(a, row[i]))
                    << "width " << width << ", scale " << c.scale << ", x " << row[i];
            }
        }
    }
}

}  // namespace
}  // namespace kel
