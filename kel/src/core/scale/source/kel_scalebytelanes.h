#pragma once

// AVX2 steps shared by the 8-bit vector row loops: eight samples in 32-bit lanes, their
// neighbour pairs read by offsets, and the eight bytes written back.

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#include "kel/src/framework/base/public/kel_cpufeatures.h"

#define KEL_SCALE_AVX2 __attribute__((target("avx2")))

namespace kel::scale_bytes {

// The low 32 bits of the eight 64-bit values of a and b, in order.
KEL_SCALE_AVX2 inline __m256i low_halves(__m256i a, __m256i b) {
    const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(a, evens),
                                     _mm256_permutevar8x32_epi32(b, evens), 0x20);
}

struct Pairs {
    __m256i left;
    __m256i right;
};

// The pairs (row[o], row[o + pair]) at eight offsets o, gathered.
KEL_SCALE_AVX2 inline Pairs gathered(const unsigned char* row, __m256i offsets, int pair) {
    const __m256i bytes = _mm256_set1_epi32(0xFF);
    const __m256i read = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), offsets, 1);
    return {_mm256_and_si256(read, bytes),
            _mm256_and_si256(_mm256_srl_epi32(read, _mm_cvtsi32_si128(8 * pair)), bytes)};
}

// The same when every offset lies in base .. base + 15 - pair: two shuffles of the 16 bytes at
// base, which is cheaper than a gather.
KEL_SCALE_AVX2 inline Pairs windowed(const unsigned char* row, std::uint32_t base, __m256i offsets,
                                     int pair) {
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

// The pairs of eight samples whose offsets lie in first .. last.
KEL_SCALE_AVX2 inline Pairs pairs_of(const unsigned char* row, std::uint64_t row_samples,
                                     __m256i offsets, std::uint64_t first, std::uint64_t last,
                                     int pair) {
    if (last + pair - first < 16 && first + 16 <= row_samples) {
        return windowed(row, static_cast<std::uint32_t>(first), offsets, pair);
    }
    return gathered(row, offsets, pair);
}

// Eight samples of at most 255 in 32-bit lanes to eight bytes at out.
KEL_SCALE_AVX2 inline void store_eight(__m256i samples, unsigned char* out) {
    // The packs work within 128-bit lanes: samples 0 .. 3 end in dword 0, 4 .. 7 in dword 4.
    const __m256i words = _mm256_packus_epi32(samples, samples);
    const __m256i packed = _mm256_packus_epi16(words, words);
    const __m256i joined =
        _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(joined));
}

// Sample k of eight three-channel pixels' 24 belongs to pixel k / 3 and channel k % 3: the
// pixel and the channel of each lane of the three vectors, and each vector's first and last
// pixel.
struct ThreeChannelLanes {
    __m256i pixel[3];
    __m256i channel[3];
    std::uint64_t first_pixel[3];
    std::uint64_t last_pixel[3];
};

KEL_SCALE_AVX2 inline ThreeChannelLanes three_channel_lanes() {
    return {{_mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2), _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5),
             _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7)},
            {_mm256_setr_epi32(0, 1, 2, 0, 1, 2, 0, 1), _mm256_setr_epi32(2, 0, 1, 2, 0, 1, 2, 0),
             _mm256_setr_epi32(1, 2, 0, 1, 2, 0, 1, 2)},
            {0, 2, 5},
            {2, 5, 7}};
}

}  // namespace kel::scale_bytes

#endif
