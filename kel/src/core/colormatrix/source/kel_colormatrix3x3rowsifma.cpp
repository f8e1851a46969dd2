// The 16-bit row loop of the 3 x 3 engine for processors with AVX-512's 52-bit integer
// multiply-add: each channel's sum in 64-bit fixed point, three multiply-adds for eight pixels
// where the double loop takes three fused multiply-adds and four adds. The fixed-point sum
// stands within a known distance of the engine's double one; a pixel where some sum lies that
// close to a whole number is done again in the engine's arithmetic, so every result is the
// engine's.
#include <cmath>

#include "kel/src/core/colormatrix/source/kel_colormatrix3x3rows.h"
#include "kel/src/core/colormatrix/source/kel_colormatrixmath.h"
#include "kel/src/framework/base/public/kel_cpufeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define KEL_IFMA_TARGET KEL_AVX512_TARGET ",avx512ifma"

namespace kel::colormatrix_rows {

// In kel_colormatrix3x3rowsavx512.cpp.
std::uint64_t row16_avx512(const double matrix[9], const double offset[3], const unsigned char* src,
                           unsigned char* dst, std::uint64_t width);

namespace {

// The fixed point has 32 fraction bits: a sum's whole part is then the high half of its 64-bit
// lane, where the saturating pack to 16 bits takes it without a shift, and its fraction the low
// half. (More bits, as small coefficients allow, would narrow the window below but take a shift
// of each sum, three more operations a step; on a scanned page that costs more than the pixels
// they spare from being done again.) Each sample s goes in as s + 2^16, which is never 0, times a
// coefficient M = m 2^32 rounded and taken mod 2^52: the low 52 bits of the product are (s + 2^16)
// M for M >= 0 and 2^52 + (s + 2^16) M for M < 0, as long as (s + 2^16) |M| < 2^52. The bias takes
// away 2^16 M and that 2^52 of each coefficient and adds the offset and the limit's half in fixed
// point and a shift S, so the accumulator, mod 2^64, ends on
//   A = sum of s M + round(c 2^32) + 2^31 + S,
// which is A exactly as a signed 64-bit number, |A| staying below 2^62.
//
// Let X be the exact sum s0 m0 + s1 m1 + s2 m2 + c + 1/2 and E the engine's, its products and
// sums rounded and then the half added and rounded: the engine's result is E rounded down and
// limited to [0, 65535] (below 0 it gives 0, and E <= 1/2 then; up to 65535 it truncates
// E >= 1/2; above, E >= 65535.5). With R = 65535 (|m0| + |m1| + |m2|) + |c| + 1/2, each of the
// engine's seven roundings is of a value below R (1 + 2^-50), which puts E within 8 R 2^-53 of
// X (a product among the subnormals errs by 2^-1075 at most, far inside that). (A - S) / 2^32 lies
// within Q / 2^32 of X, Q = 65535 (sum of |m 2^32 - M|) + |c 2^32 - round(c 2^32)|. So with a whole
// T >= Q + 8 R 2^-21, 2^32 E lies in [A - S - T, A - S + T]. With a window W >= 2 T and S = W - T,
// when A's fraction r = A mod 2^32 is W or more, 2^32 E lies in [A - r, A - r + 2^32): E and A /
// 2^32 have the same whole part.
//
// When every m 2^32 and c 2^32 is a whole number and R < 2^21, every value the engine forms is a
// multiple of 2^-32 below 2^53 2^-32: nothing rounds, E = X, and T = W = 0.
struct FixedPlan {
    std::uint64_t coefficient[9];
    std::uint64_t bias[3];
    std::uint32_t window;
};

constexpr double fixed_one = 0x1p32;
// The largest lanes take s + 2^16 < 2^17.
constexpr std::int64_t coefficient_limit = ((std::int64_t{1} << 52) - 1) / 131071;

// x rounded to a whole number as the processor rounds, for |x| < 2^63 (std::llrint, here a call).
std::int64_t rounded(double x) { return _mm_cvtsd_si64(_mm_set_sd(x)); }

// Channel i's coefficients, the part of its bias that does not depend on the window and its
// bound T (0 when the engine's sums are exact); false when a coefficient is too large.
bool fixed_channel(const double matrix[3], double offset, double reach,
                   std::uint64_t coefficient[3], std::uint64_t& bias, std::uint64_t& bound) {
    bias = 0;
    double quantised = 0;
    for (int j = 0; j < 3; ++j) {
        const double exact = matrix[j] * fixed_one;
        const std::int64_t m = rounded(exact);
        if (m < -coefficient_limit || m > coefficient_limit) {
            return false;
        }
        quantised += 65535.0 * std::fabs(exact - static_cast<double>(m));
        coefficient[j] = static_cast<std::uint64_t>(m) & ((std::uint64_t{1} << 52) - 1);
        bias -= static_cast<std::uint64_t>(m) << 16;
        bias -= m < 0 ? std::uint64_t{1} << 52 : 0;
    }
    const double exact_c = offset * fixed_one;
    const std::int64_t c = rounded(exact_c);
    quantised += std::fabs(exact_c - static_cast<double>(c));
    bias += static_cast<std::uint64_t>(c) + (std::uint64_t{1} << 31);
    // The sums of a few terms below 2^17 round by far less than the 2 added.
    bound = quantised == 0 && reach < 0x1p21
                ? 0
                : static_cast<std::uint64_t>(quantised + 8 * reach * 0x1p-21) + 2;
    return true;
}

// The fixed point of the coefficients; false when a sum may pass 2^29 (its whole part then
// fits 32 bits, and A 2^62) or is not finite, or a coefficient is too large (about 8).
bool fixed_plan(const double matrix[9], const double offset[3], FixedPlan& plan) {
    std::uint64_t bound[3];
    std::uint64_t window = 0;
    for (int i = 0; i < 3; ++i) {
        double reach = std::fabs(offset[i]) + 0.5;
        for (int j = 0; j < 3; ++j) {
            reach += 65535.0 * std::fabs(matrix[3 * i + j]);
        }
        // False for a NaN too.
        if (!(reach < 0x1p29) || !fixed_channel(matrix + 3 * i, offset[i], reach,
                                                plan.coefficient + 3 * i, plan.bias[i], bound[i])) {
            return false;
        }
        window = 2 * bound[i] > window ? 2 * bound[i] : window;
    }
    plan.window = static_cast<std::uint32_t>(window);
    for (int i = 0; i < 3; ++i) {
        plan.bias[i] += window - bound[i];
    }
    return true;
}

// The plan as vectors, with the word patterns that take each channel's samples of eight pixels
// into 64-bit lanes and the results back in pixel order.
struct FixedVectors {
    __m512i coefficient[9], bias[3], window, pick[3], weave, unit;

    __attribute__((target(KEL_IFMA_TARGET))) explicit FixedVectors(const FixedPlan& plan) {
        for (int k = 0; k < 9; ++k) {
            coefficient[k] = _mm512_set1_epi64(static_cast<long long>(plan.coefficient[k]));
        }
        for (int i = 0; i < 3; ++i) {
            bias[i] = _mm512_set1_epi64(static_cast<long long>(plan.bias[i]));
            // Word 4p takes sample 3p + i.
            pick[i] = _mm512_set_epi64(21 + i, 18 + i, 15 + i, 12 + i, 9 + i, 6 + i, 3 + i, i);
        }
        window = _mm512_set1_epi32(static_cast<int>(plan.window));
        unit = _mm512_set1_epi64(0x10000);
        // Lane L of the pack holds channel 0 of pixels 2L and 2L + 1, channel 1 of both, and
        // then a fraction and channel 2 for each.
        alignas(64) static constexpr short order[32] = {0,  2,  5,  1,  3,  7,  8,  10, 13, 9,  11,
                                                        15, 16, 18, 21, 17, 19, 23, 24, 26, 29, 25,
                                                        27, 31, 0,  0,  0,  0,  0,  0,  0,  0};
        weave = _mm512_load_si512(order);
    }
};

// Word 0 of every 64-bit lane, and the low halves of the lanes.
constexpr std::uint32_t sample_words = 0x11111111;
constexpr __mmask16 fraction_halves = 0x5555;
// GCC 12's unmasked minimum starts from an undefined vector that its uninitialized-use warnings
// flag; the zero-masked form keeping every lane is the same instruction.
constexpr __mmask16 all_halves = 0xFFFF;

__attribute__((target(KEL_IFMA_TARGET))) inline __m512i least_of(__m512i a, __m512i b) {
    return _mm512_maskz_min_epu32(all_halves, a, b);
}

// Eight pixels, their 48 bytes at the start of loaded, to their 48 output bytes at the start
// of the result; least gets the least fraction of each pixel (in the low halves of its lanes).
__attribute__((target(KEL_IFMA_TARGET))) inline __m512i fixed_step(const FixedVectors& v,
                                                                   __m512i loaded, __m512i& least) {
    __m512i in[3];
    for (int j = 0; j < 3; ++j) {
        in[j] = _mm512_or_si512(_mm512_maskz_permutexvar_epi16(sample_words, v.pick[j], loaded),
                                v.unit);
    }
    __m512i sum[3];
    for (int i = 0; i < 3; ++i) {
        sum[i] = v.bias[i];
        for (int j = 0; j < 3; ++j) {
            sum[i] = _mm512_madd52lo_epu64(sum[i], in[j], v.coefficient[3 * i + j]);
        }
    }
    least = least_of(least_of(sum[0], sum[1]), sum[2]);
    // The whole parts of channels 0 and 1, two pixels of each a lane.
    const __m512i wholes01 = _mm512_castps_si512(
        _mm512_shuffle_ps(_mm512_castsi512_ps(sum[0]), _mm512_castsi512_ps(sum[1]), 0xDD));
    return _mm512_permutexvar_epi16(v.weave, _mm512_packus_epi32(wholes01, sum[2]));
}

// The pixels (bit 2p for pixel p) with a fraction in least below the window.
__attribute__((target(KEL_IFMA_TARGET))) inline __mmask16 near(const FixedVectors& v,
                                                               __m512i least) {
    return _mm512_mask_cmplt_epu32_mask(fraction_halves, least, v.window);
}

// The steps of a chunk, tested together.
constexpr int chunk_steps = 4;

// A row through the fixed-point steps: chunks of four through whole 64-byte loads and stores
// while 64 bytes are left past the last (the 16 stored past a step's 48 are the next one's to
// overwrite), then single steps, the last through masked loads and stores. A pixel near a whole
// number is done again by the engine's arithmetic, and the rest of the row by the double loop
// once more than one pixel in 16, past the first 16, was.
class FixedRow {
public:
    FixedRow(const FixedVectors& v, const double matrix[9], const double offset[3],
             const unsigned char* src, unsigned char* dst, std::uint64_t width)
        : v_(v), matrix_(matrix), offset_(offset), src_(src), dst_(dst), width_(width) {}

    __attribute__((target(KEL_IFMA_TARGET))) void run() {
        std::uint64_t x = 0;
        for (; 6 * (x + 8 * chunk_steps - 8) + 64 <= 6 * width_; x += 8 * chunk_steps) {
            if (!chunk(x)) {
                return;
            }
        }
        for (; x < width_; x += 8) {
            if (!single_step(x)) {
                return;
            }
        }
    }

private:
    // Each of these is false once the rest of the row went to the double loop.

    __attribute__((target(KEL_IFMA_TARGET), always_inline)) bool chunk(std::uint64_t x) {
        __m512i least[chunk_steps];
        for (std::uint64_t line = 0; line < 6 * 8 * chunk_steps; line += 64) {
            prefetch_source(src_ + 6 * x + line);
        }
        for (int k = 0; k < chunk_steps; ++k) {
            const std::uint64_t at = x + 8 * static_cast<unsigned>(k);
            _mm512_storeu_si512(dst_ + 6 * at,
                                fixed_step(v_, _mm512_loadu_si512(src_ + 6 * at), least[k]));
        }
        if (__builtin_expect(
                near(v_, least_of(least_of(least[0], least[1]), least_of(least[2], least[3]))) == 0,
                1)) {
            return true;
        }
        // All four tests before any redo, which may call the double loop: no vector needs to
        // be kept across it.
        __mmask16 pixels[chunk_steps];
        for (int k = 0; k < chunk_steps; ++k) {
            pixels[k] = near(v_, least[k]);
        }
        for (int k = 0; k < chunk_steps; ++k) {
            if (pixels[k] != 0 && !redo(x + 8 * static_cast<unsigned>(k), pixels[k])) {
                return false;
            }
        }
        return true;
    }

    __attribute__((target(KEL_IFMA_TARGET), always_inline)) bool single_step(std::uint64_t x) {
        const std::uint64_t n = width_ - x < 8 ? width_ - x : 8;
        const __mmask32 words = static_cast<__mmask32>((1u << (3 * n)) - 1);
        __m512i least;
        const __m512i out = fixed_step(v_, _mm512_maskz_loadu_epi16(words, src_ + 6 * x), least);
        _mm512_mask_storeu_epi16(dst_ + 6 * x, words, out);
        const __mmask16 pixels = near(v_, least) & static_cast<__mmask16>((1u << (2 * n)) - 1);
        return pixels == 0 || redo(x, pixels);
    }

    // The pixels of the step at x near a whole number (bit 2p for pixel p).
    __attribute__((always_inline)) bool redo(std::uint64_t x, __mmask16 pixels) {
        redone_ += static_cast<unsigned>(__builtin_popcount(pixels));
        if (redone_ > 16 + x / 16) {
            row16_avx512(matrix_, offset_, src_ + 6 * x, dst_ + 6 * x, width_ - x);
            return false;
        }
        for (; pixels != 0; pixels &= pixels - 1) {
            const std::uint64_t at = x + static_cast<unsigned>(__builtin_ctz(pixels)) / 2;
            // The engine's own arithmetic, inlined, so that only the few registers it takes
            // are saved around it.
            colormatrix_math::pixel3x3<double, unsigned short>(matrix_, offset_, src_ + 6 * at,
                                                               dst_ + 6 * at, 65535);
        }
        return true;
    }

    const FixedVectors& v_;
    const double* matrix_;
    const double* offset_;
    const unsigned char* src_;
    unsigned char* dst_;
    std::uint64_t width_;
    std::uint64_t redone_ = 0;
};

}  // namespace

// Coefficients without a fixed point go to the double loop.
__attribute__((target(KEL_IFMA_TARGET))) std::uint64_t row16_ifma(const double matrix[9],
                                                                  const double offset[3],
                                                                  const unsigned char* src,
                                                                  unsigned char* dst,
                                                                  std::uint64_t width) {
    FixedPlan plan;
    if (!fixed_plan(matrix, offset, plan)) {
        return row16_avx512(matrix, offset, src, dst, width);
    }
    const FixedVectors v(plan);
    FixedRow(v, matrix, offset, src, dst, width).run();
    return width;
}

}  // namespace kel::colormatrix_rows

#endif
