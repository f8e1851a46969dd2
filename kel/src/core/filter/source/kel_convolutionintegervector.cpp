// The vector loops of the integer convolution rows: per pair of taps one 16-bit multiply-add
// of their samples, interleaved, against their two numerators, summed in 32-bit lanes.
#include "kel/src/framework/base/public/kel_cpufeatures.h"
#include "kel/src/core/filter/source/kel_convolutionintegerrows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "kel/src/core/filter/source/kel_convolutionintegerlimit.h"

namespace kel::convolution_rows {

namespace {

// Where this tap reads for output sample 0: its row pointer plus the pair's byte offset. The loops
// add t to it, so both taps of a pair advance together with the output.
const unsigned char* first(const TapPair& pair, const unsigned char* const* rows) {
    return rows[pair.first_row] + pair.first_offset;
}
const unsigned char* second(const TapPair& pair, const unsigned char* const* rows) {
    return rows[pair.second_row] + pair.second_offset;
}

// An unaligned load, because tap offsets and t can put p at any byte address.
__m128i load16(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The Limit steps on four sums; SSE2 has no 32-bit minimum, maximum or magnitude.
struct Limit4 {
    __m128i top;
    __m128i half;
    __m128i shift;
    bool absolute;

    // Each bound is copied to all four lanes once per row, so the sample loop reads no kernel
    // fields for it.
    explicit Limit4(const Limit& limit)
        : top(_mm_set1_epi32(limit.top)),
          half(_mm_set1_epi32(limit.half)),
          shift(_mm_cvtsi32_si128(limit.shift)),
          absolute(limit.absolute) {}

    // Magnitude, lower bound, upper bound and then the rounding shift: top is compared with the
    // sum before half is added and before the shift, so it is on the scale of the raw sum.
    __m128i operator()(__m128i s) const {
        if (absolute) {
            // sign is all ones for a negative lane and zero otherwise. For s = -5 the xor gives 4
            // and subtracting -1 gives 5; a positive lane passes unchanged.
            const __m128i sign = _mm_srai_epi32(s, 31);
            s = _mm_sub_epi32(_mm_xor_si128(s, sign), sign);
        }
        // Lanes that are not above zero are masked to 0, which stands in for a maximum with zero.
        s = _mm_and_si128(s, _mm_cmpgt_epi32(s, _mm_setzero_si128()));
        const __m128i above = _mm_cmpgt_epi32(s, top);
        // Picks top where the sum is above it and the sum itself elsewhere, in place of a minimum.
        s = _mm_or_si128(_mm_and_si128(above, top), _mm_andnot_si128(above, s));
        return _mm_sra_epi32(_mm_add_epi32(s, half), shift);
    }
};

// Sixteen samples a step.
void row_sse2(const IntegerKernel& kernel, const unsigned char* const* rows, unsigned char* out,
              std::uint64_t n) {
    const Limit4 limit{Limit(kernel)};
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t t = 0;
    // Only full blocks run here. With n = 37, t takes 0 and 16, and row_tail() gets samples 32 to
    // 36.
    for (; t + 16 <= n; t += 16) {
        __m128i acc[4] = {zero, zero, zero, zero};
        for (std::uint64_t p = 0; p < kernel.pair_count; ++p) {
            const TapPair& pair = kernel.pairs[p];
            const __m128i a = load16(first(pair, rows) + t);
            const __m128i b = load16(second(pair, rows) + t);
            // Both numerators travel as one 32-bit value. The multiply-add reads it as two signed
            // 16-bit halves, so the low half must belong to the first tap, whose samples are
            // interleaved first.
            const __m128i k = _mm_set1_epi32(pair.numerators);
            // Zero extension keeps samples within 0 to 255 as signed words, so 255 is not taken
            // for -1.
            const __m128i a_low = _mm_unpacklo_epi8(a, zero), a_high = _mm_unpackhi_epi8(a, zero);
            const __m128i b_low = _mm_unpacklo_epi8(b, zero), b_high = _mm_unpackhi_epi8(b, zero);
            // With samples 10 and 20 and numerators 3 and -1, a lane gains 30 - 20 = 10. The
            // additions wrap, so a kernel's running sums must fit 32 bits.
            acc[0] = _mm_add_epi32(acc[0], _mm_madd_epi16(_mm_unpacklo_epi16(a_low, b_low), k));
            acc[1] = _mm_add_epi32(acc[1], _mm_madd_epi16(_mm_unpackhi_epi16(a_low, b_low), k));
            acc[2] = _mm_add_epi32(acc[2], _mm_madd_epi16(_mm_unpacklo_epi16(a_high, b_high), k));
            acc[3] = _mm_add_epi32(acc[3], _mm_madd_epi16(_mm_unpackhi_epi16(a_high, b_high), k));
        }
        // Packing in the order 0 to 3 restores sample order, since acc[0] holds samples 0-3 and
        // acc[3] holds 12-15. The packs saturate, first to signed words and then to unsigned
        // bytes.
        const __m128i low = _mm_packs_epi32(limit(acc[0]), limit(acc[1]));
        const __m128i high = _mm_packs_epi32(limit(acc[2]), limit(acc[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + t), _mm_packus_epi16(low, high));
    }
    row_tail(kernel, rows, out, t, n);
}

// The same steps as Limit4 in the same order on eight sums; both must agree, or a row's result
// would depend on the processor.
struct Limit8 {
    __m256i top;
    __m256i half;
    __m128i shift;
    bool absolute;

    // The target attribute permits AVX2 in this function alone, so it may run only after the
    // processor check in loops().
    __attribute__((target("avx2"))) explicit Limit8(const Limit& limit)
        : top(_mm256_set1_epi32(limit.top)),
          half(_mm256_set1_epi32(limit.half)),
          shift(_mm_cvtsi32_si128(limit.shift)),
          absolute(limit.absolute) {}

    __attribute__((target("avx2"))) __m256i operator()(__m256i s) const {
        if (absolute) {
            s = _mm256_abs_epi32(s);
        }
        s = _mm256_min_epi32(_mm256_max_epi32(s, _mm256_setzero_si256()), top);
        return _mm256_sra_epi32(_mm256_add_epi32(s, half), shift);
    }
};

// Sixteen samples of one pair of taps widened and interleaved: their sums in 32-bit lanes,
// samples 0-3 and 8-11 into low, 4-7 and 12-15 into high.
__attribute__((target("avx2"))) void add_pair16(const unsigned char* a, const unsigned char* b,
                                                __m256i k, __m256i& low, __m256i& high) {
    const __m256i wide_a = _mm256_cvtepu8_epi16(load16(a));
    const __m256i wide_b = _mm256_cvtepu8_epi16(load16(b));
    low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(wide_a, wide_b), k));
    high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(wide_a, wide_b), k));
}

// Thirty-two samples a step, then sixteen; the packs keep 128-bit lanes apart, one permute
// puts them in order.
__attribute__((target("avx2"))) void row_avx2(const IntegerKernel& kernel,
                                              const unsigned char* const* rows, unsigned char* out,
                                              std::uint64_t n) {
    const Limit8 limit{Limit(kernel)};
    std::uint64_t t = 0;
    for (; t + 32 <= n; t += 32) {
        __m256i acc[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                          _mm256_setzero_si256()};
        for (std::uint64_t p = 0; p < kernel.pair_count; ++p) {
            const TapPair& pair = kernel.pairs[p];
            const unsigned char* a = first(pair, rows) + t;
            const unsigned char* b = second(pair, rows) + t;
            const __m256i k = _mm256_set1_epi32(pair.numerators);
            add_pair16(a, b, k, acc[0], acc[1]);
            add_pair16(a + 16, b + 16, k, acc[2], acc[3]);
        }
        // The packs work per 128-bit lane: low holds samples 0-7 and 8-15, high holds 16-23 and
        // 24-31. Packed to bytes the order is 0-7, 16-23, 8-15, 24-31, and 0xD8 swaps the middle
        // two quarters.
        const __m256i low = _mm256_packs_epi32(limit(acc[0]), limit(acc[1]));
        const __m256i high = _mm256_packs_epi32(limit(acc[2]), limit(acc[3]));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t), bytes);
    }
    // Fewer than 32 samples remain, so one block of sixteen is the most that can fit.
    if (t + 16 <= n) {
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
        for (std::uint64_t p = 0; p < kernel.pair_count; ++p) {
            const TapPair& pair = kernel.pairs[p];
            add_pair16(first(pair, rows) + t, second(pair, rows) + t,
                       _mm256_set1_epi32(pair.numerators), low, high);
        }
        const __m256i words = _mm256_packs_epi32(limit(low), limit(high));
        // Packing words with itself gives 0-7, 0-7, 8-15, 8-15; 0x08 brings quarters 0 and 2 into
        // the low half, which is all that is stored.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + t), _mm256_castsi256_si128(bytes));
        t += 16;
    }
    row_tail(kernel, rows, out, t, n);
}

}  // namespace

// SSE2 is part of x86-64 and needs no check. A null second pointer tells the caller that there is
// no AVX2 loop to use.
Loops loops() { return Loops{&row_sse2, cpu_has_avx2() ? &row_avx2 : nullptr}; }

}  // namespace kel::convolution_rows

#endif
