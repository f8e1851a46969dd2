#include "kel/src/core/lut/source/kel_lutbytes.h"

#include "kel/src/framework/base/public/kel_cpufeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kel::lut_rows {

#if defined(__x86_64__)

namespace {

// A shuffle looks up 16 entries and gives 0 where the index has its top bit set. Row h of the
// table is XORed with row h - 1, so that the lookups of index - 16 h, h = 0..7, XOR together
// to row (index >> 4) for an index below 128; indices from 128 take the second half the same
// way, and the index's top bit picks the half.
__attribute__((target("avx2"))) std::uint64_t shared_bytes_avx2(const unsigned char* table,
                                                                unsigned char flip,
                                                                const unsigned char* src,
                                                                unsigned char* dst,
                                                                std::uint64_t n) {
    __m256i rows[16];
    for (int h = 0; h < 16; ++h) {
        __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * h));
        if (h % 8 != 0) {
            row = _mm_xor_si128(
                row, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * (h - 1))));
        }
        rows[h] = _mm256_broadcastsi128_si256(row);
    }
    const __m256i flip_bits = _mm256_set1_epi8(static_cast<char>(flip));
    const __m256i half = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i step = _mm256_set1_epi8(16);
    std::uint64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i index = _mm256_xor_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), flip_bits);
        __m256i low_index = index;
        __m256i high_index = _mm256_xor_si256(index, half);
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        for (int h = 0; h < 8; ++h) {
            low = _mm256_xor_si256(low, _mm256_shuffle_epi8(rows[h], low_index));
            high = _mm256_xor_si256(high, _mm256_shuffle_epi8(rows[h + 8], high_index));
            low_index = _mm256_sub_epi8(low_index, step);
            high_index = _mm256_sub_epi8(high_index, step);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_blendv_epi8(low, high, index));
    }
    return i;
}

#define KEL_VBMI_TARGET KEL_AVX512_TARGET ",avx512vbmi"

// A table of 256 entries as four vectors of 64.
struct Table256 {
    __m512i quarter[4];
};

// Entry index of the table for each byte: a permute looks up 128 entries by the index's low
// seven bits, and the top bit picks the half.
__attribute__((target(KEL_VBMI_TARGET), always_inline)) inline __m512i look_up(const Table256& t,
                                                                               __m512i index,
                                                                               __mmask64 high) {
    const __m512i low = _mm512_permutex2var_epi8(t.quarter[0], index, t.quarter[1]);
    const __m512i upper = _mm512_permutex2var_epi8(t.quarter[2], index, t.quarter[3]);
    return _mm512_mask_blend_epi8(high, low, upper);
}

// The bytes of vector v of a 192-byte step that hold channel c of three interleaved ones.
constexpr std::uint64_t channel_bytes(unsigned v, unsigned c) {
    std::uint64_t mask = 0;
    for (unsigned j = 0; j < 64; ++j) {
        mask |= std::uint64_t{(64 * v + j) % 3 == c} << j;
    }
    return mask;
}
constexpr std::uint64_t channel1[3] = {channel_bytes(0, 1), channel_bytes(1, 1),
                                       channel_bytes(2, 1)};
constexpr std::uint64_t channel2[3] = {channel_bytes(0, 2), channel_bytes(1, 2),
                                       channel_bytes(2, 2)};

// Three vectors a step, 192 samples, so that byte j of vector v always holds channel
// (64 v + j) % 3: every byte is looked up in the three tables and the channel's entry kept.
__attribute__((target(KEL_VBMI_TARGET))) std::uint64_t interleaved3_bytes_vbmi(
    const unsigned char* const tables[3], unsigned char flip, const unsigned char* src,
    unsigned char* dst, std::uint64_t n) {
    Table256 t[3];
    for (int k = 0; k < 3; ++k) {
        for (int q = 0; q < 4; ++q) {
            t[k].quarter[q] = _mm512_loadu_si512(tables[k] + 64 * q);
        }
    }
    const __m512i flip_bits = _mm512_set1_epi8(static_cast<char>(flip));
    std::uint64_t i = 0;
    for (; i + 192 <= n; i += 192) {
        for (unsigned v = 0; v < 3; ++v) {
            const __m512i index = _mm512_xor_si512(_mm512_loadu_si512(src + i + 64 * v), flip_bits);
            const __mmask64 high = _mm512_movepi8_mask(index);
            __m512i out = look_up(t[0], index, high);
            out = _mm512_mask_blend_epi8(channel1[v], out, look_up(t[1], index, high));
            out = _mm512_mask_blend_epi8(channel2[v], out, look_up(t[2], index, high));
            _mm512_storeu_si512(dst + i + 64 * v, out);
        }
    }
    return i;
}

}  // namespace

std::uint64_t shared_bytes_vector(const unsigned char* table, unsigned char flip,
                                  const unsigned char* src, unsigned char* dst, std::uint64_t n) {
    return cpu_has_avx2() ? shared_bytes_avx2(table, flip, src, dst, n) : 0;
}

std::uint64_t interleaved3_bytes_vector(const unsigned char* const tables[3], unsigned char flip,
                                        const unsigned char* src, unsigned char* dst,
                                        std::uint64_t n) {
    return cpu_has_avx512_vbmi() ? interleaved3_bytes_vbmi(tables, flip, src, dst, n) : 0;
}

#else

std::uint64_t shared_bytes_vector(const unsigned char*, unsigned char, const unsigned char*,
                                  unsigned char*, std::uint64_t) {
    return 0;
}

std::uint64_t interleaved3_bytes_vector(const unsigned char* const[3], unsigned char,
                                        const unsigned char*, unsigned char*, std::uint64_t) {
    return 0;
}

#endif

}  // namespace kel::lut_rows
