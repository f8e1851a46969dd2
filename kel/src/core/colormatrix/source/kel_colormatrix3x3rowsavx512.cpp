// The AVX-512 row loops of the 3 x 3 engine, with masked loads and stores for the row's last
// pixels, so every pixel is done here: the 8-bit one is the AVX2 loop's arithmetic on vectors
// twice as wide; the 16-bit one gets the engine's double sums with fewer steps around them.
#include "kel/src/core/colormatrix/source/kel_colormatrix3x3pairs.h"
#include "kel/src/framework/base/public/kel_cpufeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace kel::colormatrix_rows {

namespace {

// GCC 12's unmasked forms of some AVX-512 intrinsics start from an undefined vector that its
// uninitialized-use warnings flag; their zero-masked forms keeping every 32- or 64-bit lane
// are the same instructions.
constexpr __mmask16 every32 = 0xFFFF;
constexpr __mmask8 every64 = 0xFF;

// The mask of the first n elements of a vector (n below 64).
constexpr std::uint64_t first_bits(std::uint64_t n) { return (std::uint64_t{1} << n) - 1; }

// The 8-bit coefficients as vectors, with the byte patterns that spread sixteen pixels into
// (s0, s1) and (s2, unit) pairs, four pixels a 128-bit lane, and weave the results back.
struct Vectors8 {
    __m512i high01[3], high2[3], low01[3], low2[3], offset[3];
    __m512i unit, spread, pick01, pick2, weave01, weave2, close_up;

    __attribute__((target(KEL_AVX512_TARGET))) explicit Vectors8(const Pairs16& k) {
        for (int i = 0; i < 3; ++i) {
            high01[i] = _mm512_set1_epi32(k.high01[i]);
            high2[i] = _mm512_set1_epi32(k.high2[i]);
            low01[i] = _mm512_set1_epi32(k.low01[i]);
            low2[i] = _mm512_set1_epi32(k.low2[i]);
            offset[i] = _mm512_set1_epi32(k.offset[i]);
        }
        unit = _mm512_set1_epi32(k.unit << 16);
        // Pixels 4k..4k+3 (bytes 12k..12k+11) into lane k.
        spread = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
        pick01 = _mm512_maskz_broadcast_i32x4(
            every32, _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1));
        // Only byte 0 of each pair is taken (the rest is unit's).
        pick2 = _mm512_maskz_broadcast_i32x4(
            every32, _mm_setr_epi8(2, 0, 0, 0, 5, 0, 0, 0, 8, 0, 0, 0, 11, 0, 0, 0));
        // The high bytes of channels 0 and 1 (words 0-3 and 4-7), and where channel 2's
        // (words 0-3) go, in pixel order; the last four bytes of each lane are dropped.
        weave01 = _mm512_maskz_broadcast_i32x4(
            every32, _mm_setr_epi8(1, 9, -1, 3, 11, -1, 5, 13, -1, 7, 15, -1, -1, -1, -1, -1));
        weave2 = _mm512_maskz_broadcast_i32x4(
            every32, _mm_setr_epi8(0, 0, 1, 0, 0, 3, 0, 0, 5, 0, 0, 7, 0, 0, 0, 0));
        close_up = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15);
    }
};

// The byte of channel 2 in each woven lane: bytes 2, 5, 8 and 11.
constexpr std::uint64_t channel2_bytes = 0x0924092409240924;
// Byte 0 of every 32-bit pair.
constexpr std::uint64_t pair_low_bytes = 0x1111111111111111;

// Sixteen pixels, their 48 bytes at the start of loaded, to their 48 output bytes at the start
// of the result; see row8_avx2_with for the arithmetic.
template <bool Fold>
__attribute__((target(KEL_AVX512_TARGET))) inline __m512i transform16(const Vectors8& v,
                                                                      __m512i loaded) {
    const __m512i pixels = _mm512_maskz_permutexvar_epi32(every32, v.spread, loaded);
    const __m512i p01 = _mm512_shuffle_epi8(pixels, v.pick01);
    const __m512i p2 = _mm512_mask_shuffle_epi8(v.unit, pair_low_bytes, pixels, v.pick2);
    __m512i g[3];
    for (int i = 0; i < 3; ++i) {
        __m512i high = _mm512_add_epi32(_mm512_madd_epi16(p01, v.high01[i]),
                                        _mm512_madd_epi16(p2, v.high2[i]));
        if constexpr (!Fold) {
            high = _mm512_add_epi32(high, v.offset[i]);
        }
        const __m512i low =
            _mm512_add_epi32(_mm512_madd_epi16(p01, v.low01[i]), _mm512_madd_epi16(p2, v.low2[i]));
        g[i] = _mm512_add_epi32(high, _mm512_maskz_srai_epi32(every32, low, 16));
    }
    const __m512i words01 = _mm512_packus_epi32(g[0], g[1]);
    const __m512i words2 = _mm512_packus_epi32(g[2], g[2]);
    const __m512i woven = _mm512_mask_shuffle_epi8(_mm512_shuffle_epi8(words01, v.weave01),
                                                   channel2_bytes, words2, v.weave2);
    return _mm512_maskz_permutexvar_epi32(every32, v.close_up, woven);
}

// Sixteen pixels a step through whole 64-byte loads and stores while 64 bytes are left (the
// 16 stored past the step's 48 are the next step's to overwrite), the rest through masked ones.
template <bool Fold>
__attribute__((target(KEL_AVX512_TARGET))) std::uint64_t row8_avx512_with(const Pairs16& k,
                                                                          const unsigned char* src,
                                                                          unsigned char* dst,
                                                                          std::uint64_t width) {
    const Vectors8 v(k);
    std::uint64_t x = 0;
    for (; 3 * x + 64 <= 3 * width; x += 16) {
        prefetch_source(src + 3 * x);
        _mm512_storeu_si512(dst + 3 * x, transform16<Fold>(v, _mm512_loadu_si512(src + 3 * x)));
    }
    for (; x < width; x += 16) {
        const __mmask64 bytes = first_bits(3 * (width - x < 16 ? width - x : 16));
        _mm512_mask_storeu_epi8(dst + 3 * x, bytes,
                                transform16<Fold>(v, _mm512_maskz_loadu_epi8(bytes, src + 3 * x)));
    }
    return width;
}

}  // namespace

std::uint64_t row8_avx512(const Split8& split, const unsigned char* src, unsigned char* dst,
                          std::uint64_t width) {
    const Pairs16 k(split);
    return k.folded ? row8_avx512_with<true>(k, src, dst, width)
                    : row8_avx512_with<false>(k, src, dst, width);
}

// In kel_colormatrix3x3rows16.cpp.
std::uint64_t row16_avx2(const double matrix[9], const double offset[3], const unsigned char* src,
                         unsigned char* dst, std::uint64_t width);

namespace {

// True when every sum of the engine, for any samples, lies within +-2^30: the coefficients
// and offsets are finite, and 65536 times the magnitudes of each row plus its offset's stay
// below 2^29, which leaves room for the rounding of the sums. The sums are then never NaN, and
// their limit needs no more than the rounding down to 32-bit integers and an unsigned
// saturating pack.
bool bounded(const double matrix[9], const double offset[3]) {
    for (int i = 0; i < 3; ++i) {
        double reach = offset[i] < 0 ? -offset[i] : offset[i];
        for (int j = 0; j < 3; ++j) {
            const double m = matrix[3 * i + j];
            reach += 65536.0 * (m < 0 ? -m : m);
        }
        // False for a NaN too.
        if (!(reach < 0x1p29)) {
            return false;
        }
    }
    return true;
}

// True when every offset is a whole number: the half that the limit adds then joins them (see
// transform8). Bounded offsets convert to long exactly.
bool whole(const double offset[3]) {
    for (int i = 0; i < 3; ++i) {
        if (static_cast<double>(static_cast<long>(offset[i])) != offset[i]) {
            return false;
        }
    }
    return true;
}

// The 16-bit coefficients as vectors, the offsets with the limit's half when it joins them,
// with the word patterns that take each channel's samples of eight pixels into 64-bit lanes
// and put the results back in pixel order.
struct Vectors16 {
    __m512d m[9], m_shift[9], c[3];
    __m512i pick[3], weave;

    __attribute__((target(KEL_AVX512_TARGET)))
    Vectors16(const double matrix[9], const double offset[3], bool with_half) {
        for (int k = 0; k < 9; ++k) {
            m[k] = _mm512_set1_pd(matrix[k]);
            m_shift[k] = _mm512_set1_pd(-0x1p52 * matrix[k]);
        }
        for (int i = 0; i < 3; ++i) {
            c[i] = _mm512_set1_pd(with_half ? offset[i] + 0.5 : offset[i]);
            // Word 4p takes sample 3p + i; the other words are not taken.
            pick[i] = _mm512_set_epi64(21 + i, 18 + i, 15 + i, 12 + i, 9 + i, 6 + i, 3 + i, i);
        }
        // Words 3p + j in pixel order from the packs of channels 0 and 1, pixels 2L and 2L + 1
        // in lane L, and of channel 2 (words 32 on), as transform8 makes them.
        alignas(64) short order[32] = {};
        for (int p = 0; p < 8; ++p) {
            const int word = 8 * (p / 2) + 2 * (p % 2);
            order[3 * p] = static_cast<short>(word);
            order[3 * p + 1] = static_cast<short>(word + 4);
            order[3 * p + 2] = static_cast<short>(word + 32);
        }
        weave = _mm512_load_si512(order);
    }
};

// Word 0 of every 64-bit lane.
constexpr std::uint32_t lane_low_words = 0x11111111;

// Eight pixels, their 48 bytes at the start of loaded, to their 48 output bytes at the start
// of the result. Each channel's samples are taken under the exponent of 2^52, as the doubles
// x = 2^52 + s; x m - 2^52 m in one fused multiply-add is s m rounded once, the engine's
// product (for s = 0 it may be +0 where the engine has -0, which no sum or limit tells
// apart). The sums go as the engine's; the limit is v + 0.5 rounded down (the truncation of
// the engine, or a negative number where that is 0), which the unsigned saturating pack to
// 16 bits takes to [0, 65535] (see bounded).
//
// With whole offsets c the half joins them (c + 0.5 is exact): t + (c + 0.5) rounded has the
// floor of the engine's (t + c rounded) + 0.5 rounded for every sum t. Both grow with t + c, so
// they could part only at an integer n >= 1 that one reaches and the other does not. The engine
// reaches n once t + c rounded is n - 0.5 or more, the other once t + c passes n - 0.5 - d / 2
// (d the spacing of the doubles below n). For n >= 2 that point is the midpoint of the doubles
// n - 0.5 - d and n - 0.5, so both hold for the same t + c; on the midpoint itself both round
// to the even side, which n - 0.5 and n share. For n = 1 the point 0.5 - 2^-54 is a double,
// which t + c rounds up to from below only if t + c is not a double; but it is: t itself when
// c = 0, and otherwise a sum of multiples of 2^-53 (|t| >= 0.5) below 0.5.
template <bool HalfInOffset>
__attribute__((target(KEL_AVX512_TARGET))) inline __m512i transform8(const Vectors16& v,
                                                                     __m512i loaded) {
    const __m512i exponent = _mm512_set1_epi64(0x4330000000000000);
    __m512d in[3];
    for (int j = 0; j < 3; ++j) {
        in[j] = _mm512_castsi512_pd(
            _mm512_mask_permutexvar_epi16(exponent, lane_low_words, v.pick[j], loaded));
    }
    // 1.5 * 2^52 + t rounded down: in the binade of ulp 1 for |t| < 2^51, its low 32 bits are
    // floor(t) as a signed integer.
    const __m512d magic = _mm512_set1_pd(0x1.8p52);
    __m512i out[3];
    for (int i = 0; i < 3; ++i) {
        __m512d product[3];
        for (int j = 0; j < 3; ++j) {
            product[j] = _mm512_fmadd_pd(in[j], v.m[3 * i + j], v.m_shift[3 * i + j]);
        }
        __m512d sum =
            _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(product[0], product[1]), product[2]), v.c[i]);
        if constexpr (!HalfInOffset) {
            sum = _mm512_add_pd(sum, _mm512_set1_pd(0.5));
        }
        out[i] = _mm512_castpd_si512(_mm512_maskz_add_round_pd(
            every64, sum, magic, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    }
    // Both halves of each 64-bit lane packed; only the low halves' words are taken.
    return _mm512_permutex2var_epi16(_mm512_packus_epi32(out[0], out[1]), v.weave,
                                     _mm512_packus_epi32(out[2], out[2]));
}

// Eight pixels a step, as the 8-bit loop goes.
template <bool HalfInOffset>
__attribute__((target(KEL_AVX512_TARGET))) std::uint64_t row16_avx512_with(const Vectors16& v,
                                                                           const unsigned char* src,
                                                                           unsigned char* dst,
                                                                           std::uint64_t width) {
    std::uint64_t x = 0;
    for (; 6 * x + 64 <= 6 * width; x += 8) {
        prefetch_source(src + 6 * x);
        _mm512_storeu_si512(dst + 6 * x,
                            transform8<HalfInOffset>(v, _mm512_loadu_si512(src + 6 * x)));
    }
    for (; x < width; x += 8) {
        const __mmask32 words =
            static_cast<__mmask32>(first_bits(3 * (width - x < 8 ? width - x : 8)));
        _mm512_mask_storeu_epi16(
            dst + 6 * x, words,
            transform8<HalfInOffset>(v, _mm512_maskz_loadu_epi16(words, src + 6 * x)));
    }
    return width;
}

}  // namespace

// Coefficients that are not bounded go to the AVX2 loop.
__attribute__((target(KEL_AVX512_TARGET))) std::uint64_t row16_avx512(const double matrix[9],
                                                                      const double offset[3],
                                                                      const unsigned char* src,
                                                                      unsigned char* dst,
                                                                      std::uint64_t width) {
    if (!bounded(matrix, offset)) {
        return row16_avx2(matrix, offset, src, dst, width);
    }
    const bool with_half = whole(offset);
    const Vectors16 v(matrix, offset, with_half);
    return with_half ? row16_avx512_with<true>(v, src, dst, width)
                     : row16_avx512_with<false>(v, src, dst, width);
}

}  // namespace kel::colormatrix_rows

#endif
