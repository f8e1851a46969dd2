#include "kel/src/core/scale/source/kel_scalebilinearplan.h"

#include "kel/src/core/scale/source/kel_scalebilinearsteps.h"

namespace kel {

namespace {

constexpr long kFractionOne = 1L << 24;

// A block of eight pixels of ch channels is 8 ch samples in ch vectors of eight, each vector
// two 128-bit lanes of four samples with a 16-byte window of its own. The block holds 18 ch
// words: the windows' first samples (2 ch), then per sample the shuffle that brings its left
// sample from the window into a 32-bit lane (8 ch), then the pixel's fraction (8 ch).
constexpr std::uint64_t block_words(std::uint64_t ch) { return 18 * ch; }

// The plan of the eight pixels whose tables start at offsets and fractions; false when a pair
// does not fit its window, a window passes the row's end or a fraction lies outside 0 .. 2^24.
bool plan_block(const std::uint64_t* offsets, const long* fractions, std::uint64_t ch,
                std::uint64_t row_samples, std::uint32_t* block) {
    std::uint32_t* const first = block;
    std::uint32_t* const shuffle = block + 2 * ch;
    std::uint32_t* const fraction = block + 10 * ch;
    for (std::uint64_t s = 0; s < 8 * ch; ++s) {
        const std::uint64_t at = offsets[s / ch] + s % ch;
        const long f = fractions[s / ch];
        if (f < 0 || f > kFractionOne) {
            return false;
        }
        if (s % 4 == 0) {
            if (at + 16 > row_samples) {
                return false;
            }
            first[s / 4] = static_cast<std::uint32_t>(at);
        }
        const std::uint32_t window = first[s / 4];
        // The right-hand sample lies ch bytes on, inside the window too.
        if (at < window || at + ch - window > 15) {
            return false;
        }
        // The three upper bytes of the lane are zeroed by the shuffle.
        shuffle[s] = 0x80808000u | static_cast<std::uint32_t>(at - window);
        fraction[s] = static_cast<std::uint32_t>(f);
    }
    return true;
}

}  // namespace

std::uint64_t kel_scale_bilinear_plan(const std::uint64_t* offsets, const long* fractions,
                                      std::uint64_t count, std::uint64_t channels,
                                      std::uint64_t row_samples, std::uint32_t* plan) {
    std::uint64_t blocks = 0;
    for (; 8 * (blocks + 1) <= count; ++blocks) {
        if (!plan_block(offsets + 8 * blocks, fractions + 8 * blocks, channels, row_samples,
                        plan + blocks * block_words(channels))) {
            break;
        }
    }
    return blocks;
}

#if defined(__x86_64__)

namespace {

using namespace scale_bytes;

// The two windows of one vector at first[0] (low lane) and first[1] (high lane).
KEL_SCALE_AVX2 __m256i windows_at(const unsigned char* row, const std::uint32_t* first) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first[0]));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first[1]));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The pairs of eight samples picked out of their windows; the right-hand sample lies ch bytes
// on (no carry: the shuffle's low byte stays below 16).
KEL_SCALE_AVX2 Pairs picked(__m256i windows, __m256i shuffle, int ch) {
    return {_mm256_shuffle_epi8(windows, shuffle),
            _mm256_shuffle_epi8(windows, _mm256_add_epi32(shuffle, _mm256_set1_epi32(ch)))};
}

KEL_SCALE_AVX2 __m256i words_at(const std::uint32_t* words) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
}

KEL_SCALE_AVX2 std::uint64_t planned_one_channel(const unsigned char* a, const unsigned char* b,
                                                 const std::uint32_t* plan, std::uint64_t blocks,
                                                 long fy, unsigned char* out) {
    const __m256i fy64 = _mm256_set1_epi64x(fy);
    const __m256i fy32 = _mm256_set1_epi32(static_cast<int>(fy));
    for (std::uint64_t i = 0; i < blocks; ++i) {
        const std::uint32_t* block = plan + i * block_words(1);
        const __m256i shuffle = words_at(block + 2);
        const __m256i fx = words_at(block + 10);
        const Pairs upper = picked(windows_at(a, block), shuffle, 1);
        const Pairs lower = picked(windows_at(b, block), shuffle, 1);
        store_low_bytes(nested_eight(upper, lower, fx, fraction_products(fx, fy64), fy32),
                        out + 8 * i);
    }
    return 8 * blocks;
}

// (w00 a0 + w10 a1 + w01 b0 + w11 b1 + 2^23) >> 24 with the weights of the scalar form, as
// 2^24 a0 + fx (a1 - a0) + fy (b0 - a0) + w11 (b1 - b0 - a1 + a0): the same integer, below
// 2^32 with the half added, so that its 32-bit wrapping terms give it exactly.
KEL_SCALE_AVX2 __m256i weighted_eight(const Pairs& upper, const Pairs& lower, __m256i fx,
                                      __m256i w11, __m256i fy) {
    const __m256i across = _mm256_sub_epi32(upper.right, upper.left);
    const __m256i down = _mm256_sub_epi32(lower.left, upper.left);
    const __m256i twist = _mm256_sub_epi32(_mm256_sub_epi32(lower.right, lower.left), across);
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_slli_epi32(upper.left, 24), _mm256_mullo_epi32(fx, across)),
        _mm256_add_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(fy, down), _mm256_mullo_epi32(w11, twist)),
            _mm256_set1_epi32(1 << 23)));
    return _mm256_srli_epi32(sum, 24);
}

// Three vectors of eight samples of at most 255 to 24 bytes at out, in order.
KEL_SCALE_AVX2 void store_twenty_four(const __m256i (&v)[3], unsigned char* out) {
    // Within each 128-bit lane the packs give v0's, v1's and twice v2's four samples there.
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packus_epi32(v[0], v[1]), _mm256_packus_epi32(v[2], v[2]));
    const __m256i ordered =
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(ordered));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(ordered, 1));
}

KEL_SCALE_AVX2 std::uint64_t planned_three_channels(const unsigned char* a, const unsigned char* b,
                                                    const std::uint32_t* plan, std::uint64_t blocks,
                                                    long fy, unsigned char* out) {
    const __m256i fy64 = _mm256_set1_epi64x(fy);
    const __m256i fy32 = _mm256_set1_epi32(static_cast<int>(fy));
    for (std::uint64_t i = 0; i < blocks; ++i) {
        const std::uint32_t* block = plan + i * block_words(3);
        __m256i samples[3];
        for (int k = 0; k < 3; ++k) {
            const __m256i shuffle = words_at(block + 6 + 8 * k);
            const __m256i fx = words_at(block + 30 + 8 * k);
            const Pairs upper = picked(windows_at(a, block + 2 * k), shuffle, 3);
            const Pairs lower = picked(windows_at(b, block + 2 * k), shuffle, 3);
            samples[k] = weighted_eight(upper, lower, fx, fraction_products(fx, fy64), fy32);
        }
        store_twenty_four(samples, out + 24 * i);
    }
    return 8 * blocks;
}

}  // namespace

std::uint64_t kel_scale_bilinear_plan_words(std::uint64_t count, std::uint64_t channels,
                                            std::uint64_t row_samples) {
    if (!cpu_has_avx2() || (channels != 1 && channels != 3) ||
        row_samples >= (std::uint64_t{1} << 31)) {
        return 0;
    }
    return count / 8 * block_words(channels);
}

std::uint64_t kel_scale_bilinear_planned(const unsigned char* a, const unsigned char* b,
                                         const std::uint32_t* plan, std::uint64_t blocks,
                                         std::uint64_t channels, long fy, unsigned char* out) {
    if (blocks == 0 || fy < 0 || fy > kFractionOne) {
        return 0;
    }
    if (channels == 1) {
        return planned_one_channel(a, b, plan, blocks, fy, out);
    }
    return channels == 3 ? planned_three_channels(a, b, plan, blocks, fy, out) : 0;
}

#else

std::uint64_t kel_scale_bilinear_plan_words(std::uint64_t, std::uint64_t, std::uint64_t) {
    return 0;
}

std::uint64_t kel_scale_bilinear_planned(const unsigned char*, const unsigned char*,
                                         const std::uint32_t*, std::uint64_t, std::uint64_t, long,
                                         unsigned char*) {
    return 0;
}

#endif

}  // namespace kel
