#include "kel/src/core/scale/source/kel_scalelibytes.h"

#include "kel/src/core/scale/source/kel_scalebytelanes.h"

namespace kel {

#if defined(__x86_64__)

namespace {

using namespace scale_bytes;

constexpr int kOne = 1 << 24;
constexpr int kHalf = 1 << 23;

// Eight samples from their pairs and the right-hand weights, to eight bytes at out.
KEL_SCALE_AVX2 void blend_eight(const Pairs& pairs, __m256i weights, unsigned char* out) {
    const __m256i rest = _mm256_sub_epi32(_mm256_set1_epi32(kOne), weights);
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(pairs.left, rest),
                                                          _mm256_mullo_epi32(pairs.right, weights)),
                                         _mm256_set1_epi32(kHalf));
    store_eight(_mm256_srli_epi32(sum, 24), out);
}

// Pixels i .. i + 7 fit when the last one's pair and the three bytes read past its sample
// lie inside the row (the offsets only grow).
bool fits(const long* positions, std::uint64_t i, std::uint64_t channels,
          std::uint64_t row_samples) {
    const auto last = static_cast<std::uint64_t>(positions[i + 7] >> 24);
    return last + channels + 2 < row_samples;
}

KEL_SCALE_AVX2 std::uint64_t one_channel(const unsigned char* row, std::uint64_t row_samples,
                                         const long* positions, std::uint64_t count,
                                         unsigned char* out) {
    const __m256i mask = _mm256_set1_epi32(kOne - 1);
    std::uint64_t i = 0;
    for (; i + 8 <= count && fits(positions, i, 1, row_samples); i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i + 4));
        const __m256i offsets = low_halves(_mm256_srli_epi64(a, 24), _mm256_srli_epi64(b, 24));
        const __m256i weights = _mm256_and_si256(low_halves(a, b), mask);
        const auto first = static_cast<std::uint64_t>(positions[i] >> 24);
        const auto last = static_cast<std::uint64_t>(positions[i + 7] >> 24);
        blend_eight(pairs_of(row, row_samples, offsets, first, last, 1), weights, out + i);
    }
    return i;
}

// 24 samples of eight pixels a step.
KEL_SCALE_AVX2 std::uint64_t three_channels(const unsigned char* row, std::uint64_t row_samples,
                                            const long* positions, std::uint64_t count,
                                            unsigned char* out) {
    const __m256i mask = _mm256_set1_epi32(kOne - 1);
    const ThreeChannelLanes lanes = three_channel_lanes();
    std::uint64_t i = 0;
    for (; i + 8 <= count && fits(positions, i, 3, row_samples); i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i + 4));
        const __m256i offsets = low_halves(_mm256_srli_epi64(a, 24), _mm256_srli_epi64(b, 24));
        const __m256i weights = _mm256_and_si256(low_halves(a, b), mask);
        for (int k = 0; k < 3; ++k) {
            const __m256i samples = _mm256_add_epi32(
                _mm256_permutevar8x32_epi32(offsets, lanes.pixel[k]), lanes.channel[k]);
            // This vector's first and last pixel bound its offsets.
            const auto first =
                static_cast<std::uint64_t>(positions[i + lanes.first_pixel[k]] >> 24);
            const auto last =
                static_cast<std::uint64_t>(positions[i + lanes.last_pixel[k]] >> 24) + 2;
            blend_eight(pairs_of(row, row_samples, samples, first, last, 3),
                        _mm256_permutevar8x32_epi32(weights, lanes.pixel[k]), out + 3 * i + 8 * k);
        }
    }
    return i;
}

}  // namespace

std::uint64_t kel_scale_li_bytes_vector(const unsigned char* row, std::uint64_t row_samples,
                                        const long* positions, std::uint64_t count,
                                        std::uint64_t channels, unsigned char* out) {
    if (!cpu_has_avx2() || row_samples >= (std::uint64_t{1} << 31)) {
        return 0;
    }
    if (channels == 1) {
        return one_channel(row, row_samples, positions, count, out);
    }
    return channels == 3 ? three_channels(row, row_samples, positions, count, out) : 0;
}

#else

std::uint64_t kel_scale_li_bytes_vector(const unsigned char*, std::uint64_t, const long*,
                                        std::uint64_t, std::uint64_t, unsigned char*) {
    return 0;
}

#endif

}  // namespace kel
