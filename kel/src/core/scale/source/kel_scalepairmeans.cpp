/*
 * Averages blocks of two by two samples from a pair of byte rows, as (sum of four + 2) >> 2, so
 * halves round up. One loop pairs adjacent samples, the other samples three apart, which are the
 * same channel of neighbouring three-channel pixels. Both take whole vector steps only and return
 * how many outputs they finished, writing nothing beyond those. The exported functions choose at
 * run time and return 0 without AVX2.
 */
#include "kel/src/core/scale/source/kel_scalepairmeans.h"

#include "kel/src/core/scale/source/kel_scalebytelanes.h"

namespace kel {

#if defined(__x86_64__)

namespace {

using namespace scale_bytes;

// 16 samples from p, widened to 16 bits.
KEL_SCALE_AVX2 __m256i widened(const unsigned char* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The means of samples j and j + 3 of both rows, j = at .. at + 15, as 16 bytes.
KEL_SCALE_AVX2 __m128i means_of_sixteen(const unsigned char* a, const unsigned char* b,
                                        std::uint64_t at) {
    // Four samples add up to at most 1020, far inside a 16-bit lane.
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(widened(a + at), widened(a + at + 3)),
                                         _mm256_add_epi16(widened(b + at), widened(b + at + 3)));
    const __m256i mean = _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(2)), 2);
    return _mm_packus_epi16(_mm256_castsi256_si128(mean), _mm256_extracti128_si256(mean, 1));
}

// The pair sums of 32 samples at p, as 16-bit lanes.
KEL_SCALE_AVX2 __m256i pair_sums(const unsigned char* p) {
    // Multiplying by one and adding neighbours gives at most 510, so the saturating add never
    // clips.
    return _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                _mm256_set1_epi8(1));
}

// Returns a multiple of 32: for a count of 100 it does 96. A step reads 64 samples of each row, so
// rows of 2 x count samples suffice.
KEL_SCALE_AVX2 std::uint64_t pair_means(const unsigned char* a, const unsigned char* b,
                                        std::uint64_t count, unsigned char* out) {
    const __m256i two = _mm256_set1_epi16(2);
    std::uint64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i means[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i sum =
                _mm256_add_epi16(pair_sums(a + 2 * i + 32 * h), pair_sums(b + 2 * i + 32 * h));
            means[h] = _mm256_srli_epi16(_mm256_add_epi16(sum, two), 2);
        }
        // The pack works within 128-bit lanes: its quarters come in the order 0, 2, 1, 3.
        const __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(means[0], means[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    }
    return i;
}

KEL_SCALE_AVX2 std::uint64_t pixel_pair_means(const unsigned char* a, const unsigned char* b,
                                              std::uint64_t row_samples, std::uint64_t count,
                                              unsigned char* out) {
    // Of the 48 means of a step, those of j = 6i + c, c < 3, are the 24 outputs.
    const __m128i first0 = _mm_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1);
    // An index of -1 makes the shuffle write zero, so the parts can be merged with OR. Pixel 5 has
    // j = 30, 31 and 32 and straddles everything: 30 is byte 14 here, 31 is byte 15 in second1,
    // and 32 is byte 0 of the third block.
    const __m128i first1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3, 4, 8, 9, 10, 14);
    const __m128i second1 =
        _mm_setr_epi8(15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i second2 =
        _mm_setr_epi8(-1, 0, 4, 5, 6, 10, 11, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    std::uint64_t i = 0;
    // A step reads the 51 samples from 6i.
    for (; i + 8 <= count && 6 * i + 51 <= row_samples; i += 8) {
        // The last block starts at 6i + 32 and also loads 16 samples three further on, up to 6i +
        // 50, which is where the 51 comes from.
        const __m128i m0 = means_of_sixteen(a, b, 6 * i);
        const __m128i m1 = means_of_sixteen(a, b, 6 * i + 16);
        const __m128i m2 = means_of_sixteen(a, b, 6 * i + 32);
        const __m128i low =
            _mm_or_si128(_mm_shuffle_epi8(m0, first0), _mm_shuffle_epi8(m1, first1));
        const __m128i high =
            _mm_or_si128(_mm_shuffle_epi8(m1, second1), _mm_shuffle_epi8(m2, second2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), low);
        // Stores 8 bytes after the first 16, exactly the 24 of eight pixels, so nothing past the
        // step is touched.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i + 16), high);
    }
    return i;
}

}  // namespace

// The processor check has to come before the call, as the loop consists of AVX2 instructions.
std::uint64_t kel_scale_pair_means_vector(const unsigned char* a, const unsigned char* b,
                                          std::uint64_t count, unsigned char* out) {
    return cpu_has_avx2() ? pair_means(a, b, count, out) : 0;
}

std::uint64_t kel_scale_pixel_pair_means_vector(const unsigned char* a, const unsigned char* b,
                                                std::uint64_t row_samples, std::uint64_t count,
                                                unsigned char* out) {
    return cpu_has_avx2() ? pixel_pair_means(a, b, row_samples, count, out) : 0;
}

#else

// On other processors no output is written and the count of 0 says so.
std::uint64_t kel_scale_pair_means_vector(const unsigned char*, const unsigned char*, std::uint64_t,
                                          unsigned char*) {
    return 0;
}

std::uint64_t kel_scale_pixel_pair_means_vector(const unsigned char*, const unsigned char*,
                                                std::uint64_t, std::uint64_t, unsigned char*) {
    return 0;
}

#endif

}  // namespace kel
