// Quantisation of a transformed block, the portable build: each coefficient divided by its
// table entry, and the mask of the coefficients that stay non-zero.
#include "kel/src/core/qvjpeg/source/qvjpeg_encode_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qvjpeg {
namespace {

// Each coefficient (with the transform's fraction bits) divided by its table entry, rounded to
// the nearest integer with halves away from zero, in natural order: floor((m + 4Q) / 8Q) is
// floor(floor((m + 4Q) / 8) / Q). Branch-free (the signs of transform output are random), so the
// compiler vectorises it; a block with a huge coefficient takes the division instead.
QVJPEG_VECTOR_CLONES void quantize_block(const std::int32_t* coef, const qvjpeg_qtable& table,
                                         std::int32_t* out) {
    constexpr int kFraction = kCoefficientFractionBits;
    // Magnitudes in unsigned arithmetic, so that the most negative value cannot overflow.
    const auto magnitude_of = [](std::int32_t v) {
        const auto sign = static_cast<std::uint32_t>(v >> 31);
        return (static_cast<std::uint32_t>(v) ^ sign) - sign;
    };
    std::uint32_t largest = 0;
    for (int p = 0; p < 64; ++p) largest |= magnitude_of(coef[p]);
    if (largest < kReciprocalQuantizationLimit) {
        for (int p = 0; p < 64; ++p) {
            const std::int32_t sign = coef[p] >> 31;
            const std::uint32_t half = static_cast<std::uint32_t>(table.value[p])
                                       << (kFraction - 1);
            const std::uint32_t x = (magnitude_of(coef[p]) + half) >> kFraction;
            const auto quotient =
                static_cast<std::int32_t>((std::uint64_t{x} * table.reciprocal[p]) >> 31);
            out[p] = (quotient ^ sign) - sign;
        }
        return;
    }
    for (int p = 0; p < 64; ++p) {
        const std::int32_t sign = coef[p] >> 31;
        const std::uint64_t divisor = static_cast<std::uint64_t>(table.value[p]) << kFraction;
        const std::uint64_t x = std::uint64_t{magnitude_of(coef[p])} + divisor / 2;
        const auto quotient = static_cast<std::int32_t>(x / divisor);
        out[p] = (quotient ^ sign) - sign;
    }
}

// Bit p set where q[p] is not zero: the flags of eight coefficients become one byte by a
// multiplication that moves byte i's low bit to bit 56 + i.
std::uint64_t natural_mask(const std::int32_t* q) {
    std::uint8_t flag[64];
    for (int p = 0; p < 64; ++p) flag[p] = q[p] != 0;
    std::uint64_t mask = 0;
    for (int g = 0; g < 8; ++g) {
        std::uint64_t w = 0;
        for (int i = 0; i < 8; ++i) w |= std::uint64_t{flag[8 * g + i]} << (8 * i);
        mask |= ((w * 0x0102040810204080ull) >> 56) << (8 * g);
    }
    return mask;
}

}  // namespace

std::uint64_t quantize_portable(const std::int32_t* coef, const qvjpeg_qtable& table,
                                std::int32_t* out) {
    quantize_block(coef, table, out);
    return natural_mask(out);
}

#if defined(__x86_64__)

QVJPEG_AVX2 inline __m256i load8(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// The portable build's arithmetic eight coefficients at a time: the 64-bit products of the
// reciprocal multiplier come from two unsigned 32 x 32 multiplies, of the even and odd lanes.
QVJPEG_AVX2 std::uint64_t quantize_avx2(const std::int32_t* coef, const qvjpeg_qtable& table,
                                        std::int32_t* out) {
    __m256i bits = _mm256_setzero_si256();
    for (int r = 0; r < 8; ++r) bits = _mm256_or_si256(bits, _mm256_abs_epi32(load8(coef + 8 * r)));
    const __m256i too_large =
        _mm256_set1_epi32(-static_cast<std::int32_t>(kReciprocalQuantizationLimit));
    if (!_mm256_testz_si256(bits, too_large)) return quantize_portable(coef, table, out);
    std::uint64_t nonzero = 0;
    for (int r = 0; r < 8; ++r) {
        const __m256i q = load8(table.value + 8 * r);
        const __m256i half = _mm256_slli_epi32(q, kCoefficientFractionBits - 1);
        const __m256i c = load8(coef + 8 * r);
        const __m256i x = _mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(c), half),
                                            kCoefficientFractionBits);
        const __m256i reciprocal = load8(table.reciprocal + 8 * r);
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, reciprocal), 31);
        const __m256i odd = _mm256_slli_epi64(
            _mm256_mul_epu32(_mm256_srli_epi64(x, 32), _mm256_srli_epi64(reciprocal, 32)), 1);
        const __m256i quotient = _mm256_blend_epi32(even, odd, 0xAA);
        const __m256i value = _mm256_sign_epi32(quotient, c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * r), value);
        const __m256i zero = _mm256_cmpeq_epi32(value, _mm256_setzero_si256());
        const auto zeros =
            static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(zero)));
        nonzero |= std::uint64_t{~zeros & 0xFFu} << (8 * r);
    }
    return nonzero;
}

#else

std::uint64_t quantize_avx2(const std::int32_t* coef, const qvjpeg_qtable& table,
                            std::int32_t* out) {
    return quantize_portable(coef, table, out);
}

#endif

}  // namespace qvjpeg
