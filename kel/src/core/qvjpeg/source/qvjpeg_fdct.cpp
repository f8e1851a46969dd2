// Forward DCT of the encoder: two integer passes, each writing its results as columns, so that
// the second pass leaves the block in natural order. A pass works on all eight rows at once
// (lane r = row r) over a transposed copy, which the compiler turns into vector code; the AVX2
// build does the same with eight rows to a register and the transposes in registers.
// The first pass works on samples scaled by 2^kCoefficientFractionBits and both passes keep that
// scale, and the factors carry 13 fraction bits, rounded: whole-unit results and 10-bit factors
// cut short cost several dB at the finest quantisation. Intermediate values stay
// within 32 bits for inputs up to +-8192 (the second pass sees at most +-4096), so 32-bit lanes
// give the results of 64-bit products.
#include "kel/src/framework/base/public/kel_cpufeatures.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_encode_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qvjpeg {
namespace {

constexpr int kBits = 13;
constexpr std::int32_t kHalf = 1 << (kBits - 1);
// 1/sqrt(2), sqrt(2)cos(pi/8), sqrt(2)cos(3pi/8) and 1/(2cos(k pi/16)) for k = 1, 7, 3, 5.
constexpr std::int32_t kC4 = 5793, kC2 = 10703, kC6 = 4433;
constexpr std::int32_t kD1 = 4176, kD7 = 20995, kD3 = 4926, kD5 = 7373;

// out[k * 8 + r] = coefficient k of row r of `in` times 2^In, divided by 2^(Out - kBits - 1).
template <int In, int Out>
QVJPEG_VECTOR_CLONES void fdct_pass(const std::int32_t* in, std::int32_t* out) {
    constexpr std::int32_t kRound = 1 << (Out - 1);
    std::int32_t t[64];
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j) t[j * 8 + r] = in[r * 8 + j] * (1 << In);
    const std::int32_t *x0 = t, *x1 = t + 8, *x2 = t + 16, *x3 = t + 24;
    const std::int32_t *x4 = t + 32, *x5 = t + 40, *x6 = t + 48, *x7 = t + 56;
    for (int r = 0; r < 8; ++r) {
        const std::int32_t s07 = x0[r] + x7[r], s16 = x1[r] + x6[r], s25 = x2[r] + x5[r],
                           s34 = x3[r] + x4[r];
        const std::int32_t d07 = x0[r] - x7[r], d16 = x1[r] - x6[r], d25 = x2[r] - x5[r],
                           d34 = x3[r] - x4[r];

        const std::int32_t g = (s16 - s25) * kC2;
        const std::int32_t h = (s07 - s34) * kC6;
        const std::int32_t i = ((h - g + kHalf) >> kBits) * kC4;
        out[0 * 8 + r] = ((s07 + s34 + s16 + s25) * kC4 + kRound) >> Out;
        out[4 * 8 + r] = ((s07 + s34 - s16 - s25) * kC4 + kRound) >> Out;
        out[2 * 8 + r] = (i + g + h + kRound) >> Out;
        out[6 * 8 + r] = (i + kRound) >> Out;

        const std::int32_t t07 = d07 * kD1, t34 = d34 * kD7, t16 = d16 * kD3, t25 = d25 * kD5;
        const std::int32_t d = ((t07 - t34 + kHalf) >> kBits) * kC6;
        const std::int32_t e = ((t16 - t25 + kHalf) >> kBits) * kC2;
        const std::int32_t f = ((d - e + kHalf) >> kBits) * kC4;
        const std::int32_t w = ((t07 + t34 - t16 - t25 + kHalf) >> kBits) * kC4;
        out[1 * 8 + r] = (t16 + t25 + t07 + t34 + d + e + f + kRound) >> Out;
        out[3 * 8 + r] = (w + d + e + f + kRound) >> Out;
        out[5 * 8 + r] = (w + f + kRound) >> Out;
        out[7 * 8 + r] = (f + kRound) >> Out;
    }
}

#if defined(__x86_64__)

QVJPEG_AVX2 inline __m256i mul(__m256i a, std::int32_t k) {
    return _mm256_mullo_epi32(a, _mm256_set1_epi32(k));
}
QVJPEG_AVX2 inline __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
QVJPEG_AVX2 inline __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
// (v + 2^(kBits - 1)) >> kBits and (v + 2^kBits) >> (kBits + 1).
QVJPEG_AVX2 inline __m256i scaled(__m256i v) {
    return _mm256_srai_epi32(add(v, _mm256_set1_epi32(kHalf)), kBits);
}
QVJPEG_AVX2 inline __m256i result(__m256i v) {
    return _mm256_srai_epi32(add(v, _mm256_set1_epi32(1 << kBits)), kBits + 1);
}

// The same pass on eight vectors: x[j] holds sample j of every row (lane r = row r), and x[k]
// becomes coefficient k of every row.
QVJPEG_AVX2 inline __attribute__((always_inline)) void fdct_pass_avx2(__m256i* x) {
    const __m256i s07 = add(x[0], x[7]), s16 = add(x[1], x[6]), s25 = add(x[2], x[5]),
                  s34 = add(x[3], x[4]);
    const __m256i d07 = sub(x[0], x[7]), d16 = sub(x[1], x[6]), d25 = sub(x[2], x[5]),
                  d34 = sub(x[3], x[4]);

    const __m256i g = mul(sub(s16, s25), kC2);
    const __m256i h = mul(sub(s07, s34), kC6);
    const __m256i i = mul(scaled(sub(h, g)), kC4);
    const __m256i even = add(s07, s34), odd = add(s16, s25);
    x[0] = result(mul(add(even, odd), kC4));
    x[4] = result(mul(sub(even, odd), kC4));
    x[2] = result(add(add(i, g), h));
    x[6] = result(i);

    const __m256i t07 = mul(d07, kD1), t34 = mul(d34, kD7), t16 = mul(d16, kD3),
                  t25 = mul(d25, kD5);
    const __m256i d = mul(scaled(sub(t07, t34)), kC6);
    const __m256i e = mul(scaled(sub(t16, t25)), kC2);
    const __m256i f = mul(scaled(sub(d, e)), kC4);
    const __m256i w = mul(scaled(sub(add(t07, t34), add(t16, t25))), kC4);
    const __m256i def = add(add(d, e), f);
    x[1] = result(add(add(add(t16, t25), add(t07, t34)), def));
    x[3] = result(add(w, def));
    x[5] = result(add(w, f));
    x[7] = result(f);
}

// Rows become columns.
QVJPEG_AVX2 inline __attribute__((always_inline)) void transpose_avx2(__m256i* r) {
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

#endif

}  // namespace

#if defined(__x86_64__)

bool encoder_uses_avx2() { return kel::cpu_has_avx2(); }

QVJPEG_AVX2 void fdct_avx2(std::int32_t* coef) {
    // Spelled out rather than looped, so that the rows stay whole vectors in registers.
    const auto* in = reinterpret_cast<const __m256i*>(coef);
    __m256i x[8] = {_mm256_loadu_si256(in),     _mm256_loadu_si256(in + 1),
                    _mm256_loadu_si256(in + 2), _mm256_loadu_si256(in + 3),
                    _mm256_loadu_si256(in + 4), _mm256_loadu_si256(in + 5),
                    _mm256_loadu_si256(in + 6), _mm256_loadu_si256(in + 7)};
    transpose_avx2(x);
    for (__m256i& v : x) v = _mm256_slli_epi32(v, kCoefficientFractionBits);
    fdct_pass_avx2(x);
    transpose_avx2(x);
    fdct_pass_avx2(x);
    auto* out = reinterpret_cast<__m256i*>(coef);
    _mm256_storeu_si256(out, x[0]);
    _mm256_storeu_si256(out + 1, x[1]);
    _mm256_storeu_si256(out + 2, x[2]);
    _mm256_storeu_si256(out + 3, x[3]);
    _mm256_storeu_si256(out + 4, x[4]);
    _mm256_storeu_si256(out + 5, x[5]);
    _mm256_storeu_si256(out + 6, x[6]);
    _mm256_storeu_si256(out + 7, x[7]);
}

#else

bool encoder_uses_avx2() { return false; }

void fdct_avx2(std::int32_t* coef) { fdct_portable(coef); }

#endif

void _initFdct(qvjpeg_info* info) { info->fdct_func = _dct_original; }

void fdct_portable(std::int32_t* coef) {
    std::int32_t work[64];
    fdct_pass<kCoefficientFractionBits, kBits + 1>(coef, work);
    fdct_pass<0, kBits + 1>(work, coef);
}

void _dct_original(qvjpeg_info*, qvjpeg_block* block, int) {
    if (encoder_uses_avx2()) {
        fdct_avx2(block->coef);
    } else {
        fdct_portable(block->coef);
    }
}

}  // namespace qvjpeg
