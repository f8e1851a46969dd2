// The 16-bit double loops of the 3 x 3 engine: the engine's own sums, ((m0 s0 + m1 s1) + m2 s2)
// + offset, in the same order and without contraction, so every lane rounds as the per-pixel
// loop does. The limit is taken in double too: below 0 gives 0, up to 65535 the sum plus one
// half truncated, above it (and NaN) 65535; -0 and +0 both give 0.
#include "kel/src/core/colormatrix/source/kel_colormatrix3x3rows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

namespace kel::colormatrix_rows {

namespace {

// min gives its second operand for a NaN, so NaN and everything above 65535 become 65535.
__m128d limit16(__m128d v) {
    const __m128d kept = _mm_max_pd(_mm_min_pd(v, _mm_set1_pd(65535.0)), _mm_setzero_pd());
    return _mm_add_pd(kept, _mm_set1_pd(0.5));
}

}  // namespace

// Two pixels a step; samples go in and out one by one.
std::uint64_t row16_sse2(const double matrix[9], const double offset[3], const unsigned char* src,
                         unsigned char* dst, std::uint64_t width) {
    __m128d m[9], c[3];
    for (int k = 0; k < 9; ++k) {
        m[k] = _mm_set1_pd(matrix[k]);
    }
    for (int i = 0; i < 3; ++i) {
        c[i] = _mm_set1_pd(offset[i]);
    }
    std::uint64_t x = 0;
    for (; x + 2 <= width; x += 2) {
        unsigned short s[6];
        std::memcpy(s, src + 6 * x, sizeof(s));
        __m128d in[3];
        for (int j = 0; j < 3; ++j) {
            in[j] = _mm_set_pd(s[3 + j], s[j]);
        }
        unsigned short d[6];
        for (int i = 0; i < 3; ++i) {
            const __m128d sum = _mm_add_pd(
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(in[0], m[3 * i]), _mm_mul_pd(in[1], m[3 * i + 1])),
                           _mm_mul_pd(in[2], m[3 * i + 2])),
                c[i]);
            const __m128i out = _mm_cvttpd_epi32(limit16(sum));
            d[i] = static_cast<unsigned short>(_mm_cvtsi128_si32(out));
            d[3 + i] = static_cast<unsigned short>(_mm_cvtsi128_si32(_mm_srli_si128(out, 4)));
        }
        std::memcpy(dst + 6 * x, d, sizeof(d));
    }
    return x;
}

namespace {

// The half goes on first: for v up to 65535, v + 0.5 is the engine's sum; above (and for a
// NaN, as min gives its second operand then) 65535.5 stands in, truncated to 65535. Below 0
// the truncation gives 0 or a negative number (the integer indefinite for the far ones), which
// the unsigned pack after it turns into 0.
__attribute__((target("avx2"))) __m128i limit16(__m256d v) {
    return _mm256_cvttpd_epi32(
        _mm256_min_pd(_mm256_add_pd(v, _mm256_set1_pd(0.5)), _mm256_set1_pd(65535.5)));
}

}  // namespace

// Four pixels a step: 24 bytes in as samples 0..7 in the low lane and 4..11 in the high one,
// each channel's samples shuffled into 64-bit lanes under the exponent of 2^52 (the double
// 2^52 + s, exactly s after subtracting 2^52); out through one 16- and one 8-byte store.
__attribute__((target("avx2"))) std::uint64_t row16_avx2(const double matrix[9],
                                                         const double offset[3],
                                                         const unsigned char* src,
                                                         unsigned char* dst, std::uint64_t width) {
    __m256d m[9], c[3];
    for (int k = 0; k < 9; ++k) {
        m[k] = _mm256_set1_pd(matrix[k]);
    }
    for (int i = 0; i < 3; ++i) {
        c[i] = _mm256_set1_pd(offset[i]);
    }
    const __m256i pick[3] = {
        _mm256_setr_epi8(0, 1, -1, -1, -1, -1, -1, -1, 6, 7, -1, -1, -1, -1, -1, -1, 4, 5, -1, -1,
                         -1, -1, -1, -1, 10, 11, -1, -1, -1, -1, -1, -1),
        _mm256_setr_epi8(2, 3, -1, -1, -1, -1, -1, -1, 8, 9, -1, -1, -1, -1, -1, -1, 6, 7, -1, -1,
                         -1, -1, -1, -1, 12, 13, -1, -1, -1, -1, -1, -1),
        _mm256_setr_epi8(4, 5, -1, -1, -1, -1, -1, -1, 10, 11, -1, -1, -1, -1, -1, -1, 8, 9, -1, -1,
                         -1, -1, -1, -1, 14, 15, -1, -1, -1, -1, -1, -1)};
    const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d two52 = _mm256_castsi256_pd(exponent);
    // (R0..3, G0..3) and (B0..3, B0..3) woven into R0 G0 B0 ... G2 and B2 R3 G3 B3.
    const __m128i low_rg = _mm_setr_epi8(0, 1, 8, 9, -1, -1, 2, 3, 10, 11, -1, -1, 4, 5, 12, 13);
    const __m128i low_b = _mm_setr_epi8(-1, -1, -1, -1, 0, 1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1);
    const __m128i high_rg =
        _mm_setr_epi8(-1, -1, 6, 7, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i high_b =
        _mm_setr_epi8(4, 5, -1, -1, -1, -1, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    std::uint64_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const unsigned char* s = src + 6 * x;
        const __m256i samples = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), 1);
        __m256d in[3];
        for (int j = 0; j < 3; ++j) {
            in[j] = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(
                                      _mm256_shuffle_epi8(samples, pick[j]), exponent)),
                                  two52);
        }
        __m128i out[3];
        for (int i = 0; i < 3; ++i) {
            const __m256d sum =
                _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(in[0], m[3 * i]),
                                                          _mm256_mul_pd(in[1], m[3 * i + 1])),
                                            _mm256_mul_pd(in[2], m[3 * i + 2])),
                              c[i]);
            out[i] = limit16(sum);
        }
        const __m128i rg = _mm_packus_epi32(out[0], out[1]);
        const __m128i bb = _mm_packus_epi32(out[2], out[2]);
        unsigned char* d = dst + 6 * x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         _mm_or_si128(_mm_shuffle_epi8(rg, low_rg), _mm_shuffle_epi8(bb, low_b)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16),
                         _mm_or_si128(_mm_shuffle_epi8(rg, high_rg), _mm_shuffle_epi8(bb, high_b)));
    }
    return x;
}

}  // namespace kel::colormatrix_rows

#endif
