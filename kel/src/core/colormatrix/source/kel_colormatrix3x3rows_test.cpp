#include "kel/src/core/colormatrix/source/kel_colormatrix3x3rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kel/src/core/colormatrix/source/kel_colormatrixmath.h"

namespace kel::colormatrix_rows {
namespace {

// The engine's per-pixel arithmetic, the reference every vector loop must meet bit for bit.
template <class R, class T, class Acc>
std::vector<unsigned char> reference(const Acc m[9], const Acc c[3],
                                     const std::vector<unsigned char>& src) {
    using A = colormatrix_math::Arith<R, T>;
    std::vector<unsigned char> out(src.size());
    for (std::size_t at = 0; at + 3 * sizeof(T) <= src.size(); at += 3 * sizeof(T)) {
        T s[3];
        std::memcpy(s, &src[at], sizeof(s));
        for (int i = 0; i < 3; ++i) {
            const Acc acc = ((A::product(s[0], m[3 * i]) + A::product(s[1], m[3 * i + 1])) +
                             A::product(s[2], m[3 * i + 2])) +
                            c[i];
            const T d = A::limit(acc, std::numeric_limits<T>::max());
            std::memcpy(&out[at + i * sizeof(T)], &d, sizeof(T));
        }
    }
    return out;
}

// Widths around every vector step and tail, and one long row.
const std::uint64_t widths[] = {0, 1, 3, 4, 5, 7, 8, 9, 10, 11, 17, 18, 19, 33, 64, 65, 131, 1000};

std::vector<unsigned char> random_bytes(std::mt19937_64& rng, std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(rng());
    }
    return bytes;
}

// Runs loop over rows of every width (exactly sized, so a stray access shows under the
// sanitizer) and compares the pixels it reports done with the reference.
template <class Run, class Reference>
void expect_rows_match(std::mt19937_64& rng, std::size_t sample_bytes, Run run, Reference want,
                       const char* what) {
    for (const std::uint64_t width : widths) {
        const std::vector<unsigned char> src = random_bytes(rng, 3 * sample_bytes * width);
        std::vector<unsigned char> dst(src.size(), 0xA5);
        const std::uint64_t done = run(src.data(), dst.data(), width);
        ASSERT_LE(done, width) << what;
        if (width >= 16) {
            EXPECT_GE(done, width - 10) << what << " leaves too much to the per-pixel loop";
        }
        const std::vector<unsigned char> expected = want(src);
        const std::size_t bytes = 3 * sample_bytes * done;
        ASSERT_TRUE(std::equal(dst.begin(), dst.begin() + bytes, expected.begin()))
            << what << ", width " << width;
    }
}

struct Coefficients8 {
    long m[9];
    long c[3];
};

// Typical conversions and the edges of the split's range.
std::vector<Coefficients8> coefficient_sets(std::mt19937_64& rng) {
    constexpr long top = (long{1} << 30) - 1, bottom = -(long{1} << 30);
    constexpr long offset_top = (long{1} << 45) - 1, offset_bottom = -(long{1} << 45);
    std::vector<Coefficients8> sets = {
        // s_rgb to ycbcr with the chroma post-offset, ycbcr to s_rgb with the pre-offset folded.
        {{5016079, 9848324, 1912429, -2830819, -5557806, 8388608, 8388608, -7024560, -1364048},
         {0, 128 << 24, 128 << 24}},
        // The same with chroma rows summing to a little more than 1, so that 255.5 is passed.
        {{5016269, 9848493, 1912453, -2830851, -5557840, 8388692, 8388692, -7024603, -1364089},
         {0, 128 << 24, 128 << 24}},
        {{16777216, 0, 23521657, 16777216, -5773847, -11981634, 16777216, 29729227, 0},
         {-3010772, 2276983, -3805341}},
        {{top, top, top, bottom, bottom, bottom, top, bottom, 0}, {offset_top, offset_bottom, 0}},
        {{bottom, 0, 0, 0, top, 0, 0, 0, -1}, {offset_bottom, offset_top, -1}},
        {{1 << 23, 0, 0, 0, 1 << 23, 0, 0, 0, 1 << 23}, {0, -(1 << 23), (1 << 23) - 1}},
    };
    for (int n = 0; n < 40; ++n) {
        Coefficients8 k{};
        // Mostly small, sometimes near the range's ends, sometimes on a 2^15 boundary.
        const auto coefficient = [&](long low, long high) {
            switch (rng() % 4) {
                case 0:
                    return static_cast<long>(rng() % (high - low + 1)) + low;
                case 1:
                    return static_cast<long>(rng() % (1 << 26)) - (1 << 25);
                case 2:
                    return static_cast<long>(rng() % 64 - 32) << 15;
                default:
                    return rng() % 2 ? high - static_cast<long>(rng() % 3)
                                     : low + static_cast<long>(rng() % 3);
            }
        };
        for (long& m : k.m) {
            m = coefficient(bottom, top);
        }
        for (long& c : k.c) {
            c = coefficient(offset_bottom, offset_top);
        }
        sets.push_back(k);
    }
    return sets;
}

// Every pixel of samples at the ends and the middle of their range, where results clip.
std::vector<unsigned char> extreme_pixels() {
    const unsigned char ends[] = {0, 1, 127, 128, 254, 255};
    std::vector<unsigned char> row;
    for (unsigned char a : ends) {
        for (unsigned char b : ends) {
            for (unsigned char c : ends) {
                row.insert(row.end(), {a, b, c});
            }
        }
    }
    return row;
}

// Every pixel of 16-bit samples at the ends and the middle of their range and just above 0,
// where the smallest sums are.
std::vector<unsigned char> extreme_pixels16() {
    const unsigned short ends[] = {0, 1, 2, 3, 32767, 32768, 65534, 65535};
    std::vector<unsigned char> row;
    for (unsigned short a : ends) {
        for (unsigned short b : ends) {
            for (unsigned short c : ends) {
                const unsigned short pixel[3] = {a, b, c};
                const auto* bytes = reinterpret_cast<const unsigned char*>(pixel);
                row.insert(row.end(), bytes, bytes + sizeof(pixel));
            }
        }
    }
    return row;
}

TEST(ColorMatrixRows, EightBitLoopsMatchTheEngineArithmetic) {
    std::mt19937_64 rng(116);
    const Loops all = loops();
    const std::pair<Row8, const char*> rows[] = {
        {all.row8_sse2, "sse2"}, {all.row8_avx2, "avx2"}, {all.row8_avx512, "avx512"}};
    const std::vector<unsigned char> extremes = extreme_pixels();
    for (const Coefficients8& k : coefficient_sets(rng)) {
        Split8 split;
        ASSERT_TRUE(split8(k.m, k.c, split));
        for (const auto& [row, name] : rows) {
            if (row == nullptr) {
                continue;
            }
            std::vector<unsigned char> out(extremes.size());
            const std::uint64_t done = row(split, extremes.data(), out.data(), extremes.size() / 3);
            const std::vector<unsigned char> expected =
                reference<KEL_FixedReal, unsigned char>(k.m, k.c, extremes);
            ASSERT_TRUE(std::equal(out.begin(), out.begin() + 3 * done, expected.begin())) << name;
            expect_rows_match(
                rng, 1,
                [&, row = row](const unsigned char* src, unsigned char* dst, std::uint64_t w) {
                    return row(split, src, dst, w);
                },
                [&](const std::vector<unsigned char>& src) {
                    return reference<KEL_FixedReal, unsigned char>(k.m, k.c, src);
                },
                name);
        }
    }
}

TEST(ColorMatrixRows, SplitRefusesWhatThirtyTwoBitLanesCannotHold) {
    const long inside = (long{1} << 30) - 1, below = -(long{1} << 30);
    const long offset = (long{1} << 45) - 1;
    struct Case {
        long coefficient;
        long constant;
        bool split;
    } cases[] = {{inside, offset, true},
                 {below, -offset - 1, true},
                 {inside + 1, 0, false},
                 {below - 1, 0, false},
                 {0, offset + 1, false},
                 {0, -offset - 2, false},
                 {std::numeric_limits<long>::max(), 0, false}};
    for (const Case& c : cases) {
        long m[9] = {0, 0, 0, 0, c.coefficient, 0, 0, 0, 0};
        long o[3] = {0, 0, c.constant};
        Split8 split;
        EXPECT_EQ(split8(m, o, split), c.split) << c.coefficient << " " << c.constant;
    }
}

// A 16-bit matrix and its offsets.
struct Coefficients16 {
    double m[9];
    double c[3];
};

// Every 16-bit loop with its name (null where the processor lacks it).
std::array<std::pair<Row16, const char*>, 4> rows16() {
    const Loops all = loops();
    return {{{all.row16_sse2, "sse2"},
             {all.row16_avx2, "avx2"},
             {all.row16_avx512, "avx512"},
             {all.row16_ifma, "ifma"}}};
}

TEST(ColorMatrixRows, SixteenBitLoopsMatchTheEngineArithmetic) {
    std::mt19937_64 rng(1160);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Coefficients16> sets = {
        {{0.298992944, 0.587015974, 0.113991082, -0.16873191, -0.331273123, 0.500005033,
          0.500005033, -0.418698983, -0.08130605},
         {0, 32768, 32768}},
        // Halves exactly at the rounding point, results past both ends, NaN and infinities.
        {{0.5, 0, 0, 1, 1, 1, -1, 0, 0}, {0.5, -0.5, 65535.25}},
        {{nan, 0, 0, inf, -inf, 0, 1e300, -1e300, 1}, {0, 0, nan}},
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-0.0, 65535.49999999999, -65535.5}},
        // Sums of hundreds of millions either way, just inside what the AVX-512 loop takes,
        // and the smallest subnormal coefficient.
        {{4000, -3000, 100, -2000, 0, 3000, 1e-300, 5e-324, -7.5}, {-5e7, 2e8, 0.5}},
        // Whole offsets: sums on halves, and sums of 0.5 - 2^-54 and just below halves.
        {{0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5}, {0, 1, -32768}},
        {{0.5 - 0x1p-54, 0, 0, 0, 0.5 - 0x1p-53, 0, 0, 0x1p-60, 1.5 - 0x1p-52}, {0, 3, -0.0}},
        // A sum just below 2^-54 on an offset of 0.5 - 2^-53 rounds up to 0.5 - 2^-54, which
        // the limit takes to 1, but not with the half in the offset.
        {{0x1p-54 - 0x1p-60, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5 - 0x1p-53, 0, 0}},
    };
    std::uniform_real_distribution<double> any(-3.0, 3.0);
    for (int n = 0; n < 20; ++n) {
        Coefficients16 k{};
        for (double& m : k.m) {
            m = any(rng);
        }
        for (double& c : k.c) {
            c = any(rng) * 40000;
        }
        sets.push_back(k);
    }
    const std::array<std::pair<Row16, const char*>, 4> rows = rows16();
    const std::vector<unsigned char> extremes = extreme_pixels16();
    for (const Coefficients16& k : sets) {
        for (const auto& [row, name] : rows) {
            if (row == nullptr) {
                continue;
            }
            std::vector<unsigned char> out(extremes.size());
            const std::uint64_t done =
                row(k.m, k.c, extremes.data(), out.data(), extremes.size() / 6);
            const std::vector<unsigned char> expected =
                reference<double, unsigned short>(k.m, k.c, extremes);
            ASSERT_TRUE(std::equal(out.begin(), out.begin() + 6 * done, expected.begin())) << name;
            expect_rows_match(
                rng, 2,
                [&, row = row](const unsigned char* src, unsigned char* dst, std::uint64_t w) {
                    return row(k.m, k.c, src, dst, w);
                },
                [&](const std::vector<unsigned char>& src) {
                    return reference<double, unsigned short>(k.m, k.c, src);
                },
                name);
        }
    }
}

// How far the engine's limit argument for channel i of pixel s, its sum plus one half, both
// rounded as the engine rounds them, lies from the nearest whole number.
double distance_to_whole(const double m[9], const double c[3], int i, const unsigned short s[3]) {
    const double sum =
        ((static_cast<double>(s[0]) * m[3 * i] + static_cast<double>(s[1]) * m[3 * i + 1]) +
         static_cast<double>(s[2]) * m[3 * i + 2]) +
        c[i];
    const double e = sum + 0.5;
    return std::fabs(e - std::nearbyint(e));
}

// Pixels whose sums land on whole numbers or within 2^-10 of one, found by sweeping the sample
// of each channel's largest coefficient over its range beside random others: a few for each
// power of two of the distance, and for 0.
std::vector<unsigned short> near_whole_pixels(std::mt19937_64& rng, const double m[9],
                                              const double c[3]) {
    std::vector<unsigned short> pixels;
    for (int i = 0; i < 3; ++i) {
        int swept = 0;
        for (int j = 1; j < 3; ++j) {
            swept = std::fabs(m[3 * i + j]) > std::fabs(m[3 * i + swept]) ? j : swept;
        }
        int found[66] = {};
        for (int trial = 0; trial < 6; ++trial) {
            unsigned short s[3] = {static_cast<unsigned short>(rng()),
                                   static_cast<unsigned short>(rng()),
                                   static_cast<unsigned short>(rng())};
            for (int v = 0; v < 65536; ++v) {
                s[swept] = static_cast<unsigned short>(v);
                const double d = distance_to_whole(m, c, i, s);
                if (!(d < 0x1p-10)) {
                    continue;
                }
                const int power = d == 0 ? 65 : std::min(64, -std::ilogb(d));
                if (found[power]++ < 3) {
                    pixels.insert(pixels.end(), s, s + 3);
                }
            }
        }
    }
    return pixels;
}

std::vector<unsigned char> as_bytes(const std::vector<unsigned short>& samples) {
    std::vector<unsigned char> bytes(2 * samples.size());
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

TEST(ColorMatrixRows, SixteenBitLoopsMatchTheEngineNearWholeNumbers) {
    std::mt19937_64 rng(1161);
    const double third = 1.0 / 3, fifth = 1.0 / 5, tenth = 0.1;
    std::vector<Coefficients16> sets = {
        {{0.298992944, 0.587015974, 0.113991082, -0.16873191, -0.331273123, 0.500005033,
          0.500005033, -0.418698983, -0.08130605},
         {0, 32768, 32768}},
        {{0.298992944, 0.587015974, 0.113991082, -0.16873191, -0.331273123, 0.500005033,
          0.500005033, -0.418698983, -0.08130605},
         {0.25, -100.5, 32768.75}},
        // Halves and quarters a hair off, whose products the engine rounds.
        {{0.5 + 0x1p-40, 0x1p-30, 0, 0.25 - 0x1p-38, -0.75, 1 - 0x1p-35, 0x1p-36, 0, -0.5},
         {0.5, 40000, 32768 - 0x1p-40}},
        // Sums the engine rounds onto whole numbers and halves.
        {{third, third, third, fifth, -tenth, 0.3, -third, 2 * third, tenth}, {-0.5, 0, 0.5}},
        // Exact in the fixed point and in double: sums exactly on the limit's boundaries.
        {{0.5, 0.25, 0.125, 1, -1, 0.5, -0.25, 0.75, 0.5}, {-0.5, 0, 1.5}},
        // Coefficients near the largest the fixed point takes.
        {{7.99, -7.5, 0.1, -7.999, 7.9, 1e-9, 3.25, -3.5, 0.5}, {-200000.25, 300000, 1}},
    };
    std::uniform_real_distribution<double> any(-2.0, 2.0);
    for (int n = 0; n < 3; ++n) {
        Coefficients16 k{};
        for (double& m : k.m) {
            m = any(rng);
        }
        for (double& c : k.c) {
            c = any(rng) * 30000;
        }
        sets.push_back(k);
    }
    const std::array<std::pair<Row16, const char*>, 4> rows = rows16();
    for (const Coefficients16& k : sets) {
        const std::vector<unsigned short> near = near_whole_pixels(rng, k.m, k.c);
        ASSERT_FALSE(near.empty());
        // Every pixel near a whole number, and one in 37 among random ones.
        std::vector<unsigned short> sparse;
        for (std::size_t p = 0; 3 * p < near.size(); ++p) {
            for (int r = 0; r < 3 * 36; ++r) {
                sparse.push_back(static_cast<unsigned short>(rng()));
            }
            sparse.insert(sparse.end(), near.begin() + 3 * p, near.begin() + 3 * p + 3);
        }
        const std::vector<unsigned short>* both[] = {&near, &sparse};
        for (const std::vector<unsigned short>* samples : both) {
            const std::vector<unsigned char> src = as_bytes(*samples);
            const std::vector<unsigned char> expected =
                reference<double, unsigned short>(k.m, k.c, src);
            for (const auto& [row, name] : rows) {
                if (row == nullptr) {
                    continue;
                }
                std::vector<unsigned char> out(src.size());
                const std::uint64_t done = row(k.m, k.c, src.data(), out.data(), src.size() / 6);
                ASSERT_TRUE(std::equal(out.begin(), out.begin() + 6 * done, expected.begin()))
                    << name << ", " << (samples == &near ? "near" : "sparse") << " row of "
                    << src.size() / 6 << " pixels, coefficients " << k.m[0] << " " << k.m[1]
                    << "...";
            }
        }
    }
}

}  // namespace
}  // namespace kel::colormatrix_rows
