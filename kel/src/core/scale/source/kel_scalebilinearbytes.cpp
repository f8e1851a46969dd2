/*
 * Blends two rows of 8-bit samples into one output row with AVX2, eight pixels a step. The entry
 * function checks the CPU, the row length and the row fraction, then picks a loop by channel
 * count. Both loops narrow the column offsets to 32-bit lanes, load the left and right samples of
 * each row and weight them by the column and row fractions. They stop when fewer than eight pixels
 * remain or a read would pass the row's end, so the returned count is a multiple of eight and the
 * caller resumes there.
 */
#include "kel/src/core/scale/source/kel_scalebilinearbytes.h"

#include "kel/src/core/scale/source/kel_scalebilinearsteps.h"

namespace kel {

#if defined(__x86_64__)

namespace {

using namespace scale_bytes;

constexpr long kOne = 1L << 24;

// The four weights of eight pixels, in 32-bit lanes.
struct Weights {
    // The first digit is the column (0 left, 1 right), the second the row (0 upper, 1 lower). In
    // each lane the four add up to 2^24.
    __m256i w00, w10, w01, w11;
};

// Only w11 is multiplied and floored; the others come from it by subtraction, which keeps the sum
// exact. For fx = fy = 2^23, w11 is 2^46 >> 24 = 2^22, and so are the other three.
KEL_SCALE_AVX2 Weights weights_of(const long* fractions, __m256i fy) {
    const __m256i f0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fractions));
    const __m256i f1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fractions + 4));
    // fx, fy <= 2^24: the 64-bit products of the low halves are exact.
    const __m256i w11 = low_halves(_mm256_srli_epi64(_mm256_mul_epu32(f0, fy), 24),
                                   _mm256_srli_epi64(_mm256_mul_epu32(f1, fy), 24));
    const __m256i fx = low_halves(f0, f1);
    const __m256i fy32 = low_halves(fy, fy);
    // The lane may be negative until w11 is added: fx = fy = 2^24 gives -2^24, and w11 = 2^24
    // brings it to 0.
    const __m256i w00 = _mm256_add_epi32(
        _mm256_sub_epi32(_mm256_sub_epi32(_mm256_set1_epi32(static_cast<int>(kOne)), fy32), fx),
        w11);
    return {w00, _mm256_sub_epi32(fx, w11), _mm256_sub_epi32(fy32, w11), w11};
}

// Lane j of the result is lane pixel[j] of v, so one pixel's value can be repeated for each of its
// channels.
KEL_SCALE_AVX2 __m256i lanes_of(__m256i v, __m256i pixel) {
    return _mm256_permutevar8x32_epi32(v, pixel);
}

KEL_SCALE_AVX2 std::uint64_t one_channel(const unsigned char* a, const unsigned char* b,
                                         std::uint64_t row_samples, const std::uint64_t* offsets,
                                         const long* fractions, std::uint64_t count, long fy,
                                         unsigned char* out) {
    const __m256i fy64 = _mm256_set1_epi64x(fy);
    const __m256i fy32 = _mm256_set1_epi32(static_cast<int>(fy));
    std::uint64_t i = 0;
    // The last pixel's pair and the two bytes read past it lie inside the rows.
    for (; i + 8 <= count && offsets[i + 7] + 3 < row_samples; i += 8) {
        const __m256i pixels =
            low_halves(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i)),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i + 4)));
        const Pairs upper = pairs_of(a, row_samples, pixels, offsets[i], offsets[i + 7], 1);
        const Pairs lower = pairs_of(b, row_samples, pixels, offsets[i], offsets[i + 7], 1);
        const Weights w = weights_of(fractions + i, fy64);
        // w10 is fx - w11, so this sum gives back the column fraction, now in 32-bit lanes.
        const __m256i fx = _mm256_add_epi32(w.w10, w.w11);
        store_low_bytes(nested_eight(upper, lower, fx, w.w11, fy32), out + i);
    }
    return i;
}

KEL_SCALE_AVX2 std::uint64_t three_channels(const unsigned char* a, const unsigned char* b,
                                            std::uint64_t row_samples, const std::uint64_t* offsets,
                                            const long* fractions, std::uint64_t count, long fy,
                                            unsigned char* out) {
    const ThreeChannelLanes lanes = three_channel_lanes();
    const __m256i fy64 = _mm256_set1_epi64x(fy);
    const __m256i half = _mm256_set1_epi32(1 << 23);
    std::uint64_t i = 0;
    // The last pixel's pair and the three bytes read past its last sample lie inside the rows.
    for (; i + 8 <= count && offsets[i + 7] + 5 < row_samples; i += 8) {
        const __m256i pixels =
            low_halves(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i)),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i + 4)));
        const Weights w = weights_of(fractions + i, fy64);
        // The 24 interleaved samples of eight pixels are done as three vectors, so pixels straddle
        // them: vector 0 ends with the second channel of pixel 2.
        for (int k = 0; k < 3; ++k) {
            const __m256i samples =
                _mm256_add_epi32(lanes_of(pixels, lanes.pixel[k]), lanes.channel[k]);
            const std::uint64_t first = offsets[i + lanes.first_pixel[k]];
            // The 2 reaches the pixel's third channel, which bounds the left samples even where
            // the vector ends on an earlier one.
            const std::uint64_t last = offsets[i + lanes.last_pixel[k]] + 2;
            const Pairs upper = pairs_of(a, row_samples, samples, first, last, 3);
            const Pairs lower = pairs_of(b, row_samples, samples, first, last, 3);
            const __m256i top =
                _mm256_add_epi32(_mm256_mullo_epi32(upper.left, lanes_of(w.w00, lanes.pixel[k])),
                                 _mm256_mullo_epi32(upper.right, lanes_of(w.w10, lanes.pixel[k])));
            const __m256i bottom =
                _mm256_add_epi32(_mm256_mullo_epi32(lower.left, lanes_of(w.w01, lanes.pixel[k])),
                                 _mm256_mullo_epi32(lower.right, lanes_of(w.w11, lanes.pixel[k])));
            // The sum is at most 255 * 2^24 + 2^23, below 2^32 but possibly above 2^31, so the
            // shift below must be the logical one.
            const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(top, bottom), half);
            store_eight(_mm256_srli_epi32(sum, 24), out + 3 * i + 8 * k);
        }
    }
    return i;
}

}  // namespace

std::uint64_t kel_scale_bilinear_bytes_vector(const unsigned char* a, const unsigned char* b,
                                              std::uint64_t row_samples,
                                              const std::uint64_t* offsets, const long* fractions,
                                              std::uint64_t count, std::uint64_t channels, long fy,
                                              unsigned char* out) {
    // A row fraction above 2^24 would turn weights negative: with fx = 2^24, w10 becomes 2^24 -
    // fy. The value 2^24 itself is allowed and takes the lower row alone.
    if (!cpu_has_avx2() || row_samples >= (std::uint64_t{1} << 31) || fy < 0 || fy > kOne) {
        return 0;
    }
    if (channels == 1) {
        return one_channel(a, b, row_samples, offsets, fractions, count, fy, out);
    }
    return channels == 3 ? three_channels(a, b, row_samples, offsets, fractions, count, fy, out)
                         : 0;
}

#else

std::uint64_t kel_scale_bilinear_bytes_vector(const unsigned char*, const unsigned char*,
                                              std::uint64_t, const std::uint64_t*, const long*,
                                              std::uint64_t, std::uint64_t, long, unsigned char*) {
    return 0;
}

#endif

}  // namespace kel
