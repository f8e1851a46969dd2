/*
 * Runs the cubic row pass on 8-bit samples with AVX2. The entry point tests the CPU, picks a
 * kernel by channel count and returns how many pixels were written, so the caller carries on from
 * that index. Both kernels take a tap's first sample index from its leading double, fetch the
 * samples from padded, weight and add them in the scalar order, then round, clamp and narrow to
 * bytes. No state is kept between calls.
 */
#include "kel/src/core/scale/source/kel_scalecubicbytes.h"

#include <cstring>

#include "kel/src/core/scale/source/kel_scalebytelanes.h"

namespace kel {

#if defined(__x86_64__)

namespace {

using namespace scale_bytes;

// Holds the weights of four taps: one tap a vector as loaded, one weight position a vector after
// transposed().
struct Four {
    __m256d v[4];
};

// Row k of the result is element k of each of the four rows.
KEL_SCALE_AVX2 Four transposed(const Four& rows) {
    // With rows a to d, unpacking works inside 128-bit halves: t0 is a0 b0 a2 b2 and t2 is c0 d0
    // c2 d2. The permutes then join the low halves (0x20) into a0 b0 c0 d0 and the high halves
    // (0x31) into a2 b2 c2 d2.
    const __m256d t0 = _mm256_unpacklo_pd(rows.v[0], rows.v[1]);
    const __m256d t1 = _mm256_unpackhi_pd(rows.v[0], rows.v[1]);
    const __m256d t2 = _mm256_unpacklo_pd(rows.v[2], rows.v[3]);
    const __m256d t3 = _mm256_unpackhi_pd(rows.v[2], rows.v[3]);
    return {{_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
             _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)}};
}

// Only whole groups of four are done: a count of 11 returns 8 and leaves three pixels to the
// caller.
KEL_SCALE_AVX2 std::uint64_t one_channel(const unsigned char* padded, const unsigned char* taps,
                                         std::uint64_t tap_bytes, std::uint64_t count, double low,
                                         double high, unsigned char* out) {
    // Byte k of the four taps' words together: samples k of the four outputs.
    const __m128i by_tap = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d lowest = _mm256_set1_pd(low);
    const __m256d highest = _mm256_set1_pd(high);
    std::uint64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Four weights;
        int words[4];
        for (int k = 0; k < 4; ++k) {
            const unsigned char* tap = taps + (i + k) * tap_bytes;
            double first;
            std::memcpy(&first, tap, sizeof first);
            // With one channel a tap's four samples are neighbours, so one 4-byte read takes
            // exactly those and nothing beyond them.
            std::memcpy(&words[k], padded + static_cast<std::uint32_t>(first), 4);
            weights.v[k] = _mm256_loadu_pd(reinterpret_cast<const double*>(tap + sizeof first));
        }
        // From here w.v[n] holds weight n of all four outputs, in step with sn, which holds their
        // samples n.
        const Four w = transposed(weights);
        const __m128i samples =
            _mm_shuffle_epi8(_mm_setr_epi32(words[0], words[1], words[2], words[3]), by_tap);
        const __m256d s0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(samples));
        const __m256d s1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(samples, 4)));
        const __m256d s2 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(samples, 8)));
        const __m256d s3 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(samples, 12)));
        // Adding from left to right matters: another grouping, or a fused multiply-add, could
        // round differently and change the byte after truncation.
        const __m256d sum = _mm256_add_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(s0, w.v[0]), _mm256_mul_pd(s1, w.v[1])),
                          _mm256_mul_pd(s2, w.v[2])),
            _mm256_mul_pd(s3, w.v[3]));
        // max returns its second operand for two zeros: -0 becomes 0, as the scalar test does.
        const __m256d rounded = _mm256_add_pd(_mm256_max_pd(sum, zero), half);
        // Clamping comes after the half is added, so the limits are on the rounded scale: with
        // high 255.5 a sum of 300 becomes 300.5, is held to 255.5 and truncates to 255.
        const __m256d held = _mm256_min_pd(_mm256_max_pd(rounded, lowest), highest);
        const __m128i ints = _mm256_cvttpd_epi32(held);
        // Both packs saturate, but values already held within 0 to 255 pass unchanged; the low
        // four bytes are the outputs in order.
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(ints, ints), ints);
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + i, &four, 4);
    }
    return i;
}

// One pixel a step, its three channels in the lanes of one vector per tap.
KEL_SCALE_AVX2 std::uint64_t three_channels(const unsigned char* padded, const unsigned char* taps,
                                            std::uint64_t tap_bytes, std::uint64_t count,
                                            double low, double high, unsigned char* out) {
    // An index of -1 yields a zero byte, so the three channels of a tap fill lanes 0 to 2 and lane
    // 3 stays unused.
    const __m128i by_tap = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d lowest = _mm256_set1_pd(low);
    const __m256d highest = _mm256_set1_pd(high);
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char* tap = taps + i * tap_bytes;
        double first;
        std::memcpy(&first, tap, sizeof first);
        const auto* w = reinterpret_cast<const double*>(tap + sizeof first);
        // The twelve samples of the four taps, read as eight and four bytes.
        const unsigned char* at = padded + static_cast<std::uint32_t>(first);
        // The stored index counts samples, not pixels: a tap starting at pixel 5 holds 15. A
        // 16-byte load would be shorter but could run past the end of padded at the last taps.
        int last;
        std::memcpy(&last, at + 8, sizeof last);
        const __m128i read =
            _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), last, 2);
        const __m128i samples = _mm_shuffle_epi8(read, by_tap);
        const __m256d s0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(samples));
        const __m256d s1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(samples, 4)));
        const __m256d s2 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(samples, 8)));
        const __m256d s3 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(samples, 12)));
        const __m256d sum = _mm256_add_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(s0, _mm256_broadcast_sd(w + 0)),
                                        _mm256_mul_pd(s1, _mm256_broadcast_sd(w + 1))),
                          _mm256_mul_pd(s2, _mm256_broadcast_sd(w + 2))),
            _mm256_mul_pd(s3, _mm256_broadcast_sd(w + 3)));
        const __m256d rounded = _mm256_add_pd(_mm256_max_pd(sum, zero), half);
        const __m256d held = _mm256_min_pd(_mm256_max_pd(rounded, lowest), highest);
        const __m128i ints = _mm256_cvttpd_epi32(held);
        const __m128i packed = _mm_packus_epi16(_mm_packus_epi32(ints, ints), ints);
        const int pixel = _mm_cvtsi128_si32(packed);
        // Copying three bytes leaves the unused fourth lane behind and keeps the last pixel from
        // writing beyond its row.
        std::memcpy(out + 3 * i, &pixel, 3);
    }
    return count;
}

}  // namespace

std::uint64_t kel_scale_cubic_bytes_vector(const unsigned char* padded, const unsigned char* taps,
                                           std::uint64_t tap_bytes, std::uint64_t count,
                                           std::uint64_t channels, double low, double high,
                                           unsigned char* out) {
    if (!cpu_has_avx2()) {
        return 0;
    }
    if (channels == 1) {
        return one_channel(padded, taps, tap_bytes, count, low, high, out);
    }
    return channels == 3 ? three_channels(padded, taps, tap_bytes, count, low, high, out) : 0;
}

#else

// Without x86-64 the count is 0, so the caller's own loop does the whole row.
std::uint64_t kel_scale_cubic_bytes_vector(const unsigned char*, const unsigned char*,
                                           std::uint64_t, std::uint64_t, std::uint64_t, double,
                                           double, unsigned char*) {
    return 0;
}

#endif

}  // namespace kel
