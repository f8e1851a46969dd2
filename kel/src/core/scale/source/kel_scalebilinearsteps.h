#pragma once

// AVX2 steps of the 8-bit bilinear reduction shared by its vector loops: the fraction products,
// the nested one-channel blend and the kept low bytes.

#if defined(__x86_64__)

#include "kel/src/core/scale/source/kel_scalebytelanes.h"

namespace kel::scale_bytes {

// floor(fx fy / 2^24) in each 32-bit lane, for fx in the eight lanes of fx and fy in the low
// half of every 64-bit lane of fy64, both in 0 .. 2^24: the products of 48 bits are exact.
KEL_SCALE_AVX2 inline __m256i fraction_products(__m256i fx, __m256i fy64) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(fx, fy64), 24);
    // The odd lanes' quotient lands in the upper half of each 64-bit lane.
    const __m256i odd = _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(fx, 32), fy64), 8);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

// Eight pixels of one channel in 32-bit lanes. Only the low byte of the result is kept, and
// floor((2^24 a0 + t + 2^23) / 2^24) mod 2^8 is a0 + the top byte of (t + 2^23) mod 2^32: every
// term of t may wrap but floor(v fy / 2^24)'s fraction part. With fx fy = ph 2^24 + pl,
// pl = plh 2^8 + pll and d = b1 - b0 - a1 + a0, floor(v fy / 2^24) is
// (b0 - a0) fy + ph d + floor((plh d + floor(pll d / 2^8)) / 2^16), the last of 26 bits.
KEL_SCALE_AVX2 inline __m256i nested_eight(const Pairs& upper, const Pairs& lower, __m256i fx,
                                           __m256i ph, __m256i fy) {
    const __m256i a0 = upper.left;
    const __m256i d = _mm256_add_epi32(_mm256_sub_epi32(lower.right, lower.left),
                                       _mm256_sub_epi32(a0, upper.right));
    const __m256i pl =
        _mm256_and_si256(_mm256_mullo_epi32(fx, fy), _mm256_set1_epi32((1 << 24) - 1));
    const __m256i pll_d =
        _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_and_si256(pl, _mm256_set1_epi32(0xFF)), d), 8);
    const __m256i fraction = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(pl, 8), d), pll_d), 16);
    const __m256i vy =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(lower.left, a0), fy),
                                          _mm256_mullo_epi32(ph, d)),
                         fraction);
    const __m256i t =
        _mm256_add_epi32(_mm256_mullo_epi32(fx, _mm256_sub_epi32(upper.right, a0)), vy);
    return _mm256_add_epi32(a0,
                            _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_set1_epi32(1 << 23)), 24));
}

// The low bytes of eight 32-bit lanes to eight bytes at out.
KEL_SCALE_AVX2 inline void store_low_bytes(__m256i v, unsigned char* out) {
    const __m256i low =
        _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i joined = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, low),
                                                       _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(joined));
}

}  // namespace kel::scale_bytes

#endif
