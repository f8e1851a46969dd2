#include "kel/src/core/scale/source/kel_scalelibytes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kel {

#if defined(__x86_64__)

namespace {

constexpr int kOne = 1 << 24;
constexpr int kHalf = 1 << 23;

// The low 32 bits of the eight 64-bit values of a and b, in order.
__attribute__((target("avx2"))) __m256i low_halves(__m256i a, __m256i b) {
    const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(a, evens),
                                     _mm256_permutevar8x32_epi32(b, evens), 0x20);
}

struct Pairs {
    __m256i left;
    __m256i right;
};

// The pairs (row[o], row[o + pair]) at eight offsets o, gathered.
__attribute__((target("avx2"))) Pairs gathered(const unsigned char* row, __m256i offsets,
                                               int pair) {
    const __m256i bytes = _mm256_set1_epi32(0xFF);
    const __m256i read = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), offsets, 1);
    return {_mm256_and_si256(read, bytes),
            _mm256_and_si256(_mm256_srl_epi32(read, _mm_cvtsi32_si128(8 * pair)), bytes)};
}

// The same when every offset lies in base .. base + 15 - pair: two shuffles of the 16 bytes at
// base, which is cheaper than a gather.
__attribute__((target("avx2"))) Pairs windowed(const unsigned char* row, std::uint32_t base,
                                               __m256i offsets, int pair) {
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base));
    const __m256i relative = _mm256_sub_epi32(offsets, _mm256_set1_epi32(static_cast<int>(base)));
    const __m256i words = _mm256_packs_epi32(relative, relative);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words),
                                                       _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    const __m128i index = _mm256_castsi256_si128(packed);
    const __m128i next = _mm_add_epi8(index, _mm_set1_epi8(static_cast<char>(pair)));
    return {_mm256_cvtepu8_epi32(_mm_shuffle_epi8(window, index)),
            _mm256_cvtepu8_epi32(_mm_shuffle_epi8(window, next))};
}

// Eight samples from their pairs and the right-hand weights, to eight bytes at out.
__attribute__((target("avx2"))) void blend_eight(const Pairs& pairs, __m256i weights,
                                                 unsigned char* out) {
    const __m256i rest = _mm256_sub_epi32(_mm256_set1_epi32(kOne), weights);
    const __m256i sum =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(pairs.left, rest),
                                          _mm256_mullo_epi32(pairs.right, weights)),
                         _mm256_set1_epi32(kHalf));
    const __m256i samples = _mm256_srli_epi32(sum, 24);
    // The packs work within 128-bit lanes: samples 0 .. 3 end in dword 0, 4 .. 7 in dword 4.
    const __m256i words = _mm256_packus_epi32(samples, samples);
    const __m256i packed = _mm256_packus_epi16(words, words);
    const __m256i joined =
        _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(joined));
}

// The pairs of eight samples whose offsets lie in first .. last.
__attribute__((target("avx2"))) Pairs pairs_of(const unsigned char* row,
                                               std::uint64_t row_samples, __m256i offsets,
                                               std::uint64_t first, std::uint64_t last,
                                               int pair) {
    if (last + pair - first < 16 && first + 16 <= row_samples) {
        return windowed(row, static_cast<std::uint32_t>(first), offsets, pair);
    }
    return gathered(row, offsets, pair);
}

// Pixels i .. i + 7 fit when the last one's pair and the three bytes read past its sample
// lie inside the row (the offsets only grow).
bool fits(const long* positions, std::uint64_t i, std::uint64_t channels,
          std::uint64_t row_samples) {
    const auto last = static_cast<std::uint64_t>(positions[i + 7] >> 24);
    return last + channels + 2 < row_samples;
}

__attribute__((target("avx2"))) std::uint64_t one_channel(const unsigned char* row,
                                                          std::uint64_t row_samples,
                                                          const long* positions,
                                                          std::uint64_t count,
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

// 24 samples of eight pixels: sample k of a step belongs to pixel k / 3, channel k % 3.
__attribute__((target("avx2"))) std::uint64_t three_channels(const unsigned char* row,
                                                             std::uint64_t row_samples,
                                                             const long* positions,
                                                             std::uint64_t count,
                                                             unsigned char* out) {
    const __m256i mask = _mm256_set1_epi32(kOne - 1);
    const __m256i pixel[3] = {_mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2),
                              _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5),
                              _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7)};
    const __m256i channel[3] = {_mm256_setr_epi32(0, 1, 2, 0, 1, 2, 0, 1),
                                _mm256_setr_epi32(2, 0, 1, 2, 0, 1, 2, 0),
                                _mm256_setr_epi32(1, 2, 0, 1, 2, 0, 1, 2)};
    const std::uint64_t first_pixel[3] = {0, 2, 5};
    const std::uint64_t last_pixel[3] = {2, 5, 7};
    std::uint64_t i = 0;
    for (; i + 8 <= count && fits(positions, i, 3, row_samples); i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i + 4));
        const __m256i offsets = low_halves(_mm256_srli_epi64(a, 24), _mm256_srli_epi64(b, 24));
        const __m256i weights = _mm256_and_si256(low_halves(a, b), mask);
        for (int k = 0; k < 3; ++k) {
            const __m256i samples =
                _mm256_add_epi32(_mm256_permutevar8x32_epi32(offsets, pixel[k]), channel[k]);
            // The step's first and last pixel: k = 0 starts on pixel 0, k = 2 ends on pixel 7.
            const auto first = static_cast<std::uint64_t>(positions[i + first_pixel[k]] >> 24);
            const auto last = static_cast<std::uint64_t>(positions[i + last_pixel[k]] >> 24) + 2;
            blend_eight(pairs_of(row, row_samples, samples, first, last, 3),
                        _mm256_permutevar8x32_epi32(weights, pixel[k]), out + 3 * i + 8 * k);
        }
    }
    return i;
}

bool has_avx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

}  // namespace

std::uint64_t kel_scale_li_bytes_vector(const unsigned char* row, std::uint64_t row_samples,
                                        const long* positions, std::uint64_t count,
                                        std::uint64_t channels, unsigned char* out) {
    if (!has_avx2() || row_samples >= (std::uint64_t{1} << 31)) {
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
