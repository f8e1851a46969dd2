#include "kel/src/core/colormatrix/source/kel_colormatrix3x3rows.h"

#include "kel/src/core/colormatrix/source/kel_colormatrix3x3pairs.h"
#include "kel/src/framework/base/public/kel_cpufeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kel::colormatrix_rows {

// The sum of a pixel is raw = 2^15 * (sum of samples times high + offset high) + low sum,
// where the low sum (samples times low + offset low) is below 2^25. With
// g = the high sum + 256 + (low sum >> 15), the engine's rounding and clipping of raw come to
// g >> 9 clipped to [0, 255]: raw < 0 exactly when g - 256 < 0, and the dropped 15 low bits
// never reach the rounding bit 2^23.
bool split8(const long matrix[9], const long offset[3], Split8& split) {
    constexpr long coefficient_limit = long{1} << 30;
    constexpr long offset_limit = long{1} << 45;
    for (int k = 0; k < 9; ++k) {
        if (matrix[k] < -coefficient_limit || matrix[k] >= coefficient_limit) {
            return false;
        }
        split.high[k] = static_cast<std::int16_t>(matrix[k] >> 15);
        split.low[k] = static_cast<std::int16_t>(matrix[k] & 0x7FFF);
    }
    for (int i = 0; i < 3; ++i) {
        if (offset[i] < -offset_limit || offset[i] >= offset_limit) {
            return false;
        }
        split.offset_high[i] = static_cast<std::int32_t>((offset[i] >> 15) + 256);
        split.offset_low[i] = static_cast<std::int16_t>(offset[i] & 0x7FFF);
    }
    return true;
}

#if defined(__x86_64__)

// In kel_colormatrix3x3rows16.cpp.
std::uint64_t row16_sse2(const double matrix[9], const double offset[3], const unsigned char* src,
                         unsigned char* dst, std::uint64_t width);
std::uint64_t row16_avx2(const double matrix[9], const double offset[3], const unsigned char* src,
                         unsigned char* dst, std::uint64_t width);

// In kel_colormatrix3x3rowsavx512.cpp.
std::uint64_t row8_avx512(const Split8& split, const unsigned char* src, unsigned char* dst,
                          std::uint64_t width);
std::uint64_t row16_avx512(const double matrix[9], const double offset[3], const unsigned char* src,
                           unsigned char* dst, std::uint64_t width);

// In kel_colormatrix3x3rowsifma.cpp.
std::uint64_t row16_ifma(const double matrix[9], const double offset[3], const unsigned char* src,
                         unsigned char* dst, std::uint64_t width);

namespace {

// Per output channel i the pairs against (s0, s1) and (s2, 1), and the offset high part.
struct Pairs8 {
    int high01[3], high2[3], low01[3], low2[3], offset[3];

    explicit Pairs8(const Split8& k) {
        for (int i = 0; i < 3; ++i) {
            high01[i] = pair(k.high[3 * i], k.high[3 * i + 1]);
            high2[i] = pair(k.high[3 * i + 2], 0);
            low01[i] = pair(k.low[3 * i], k.low[3 * i + 1]);
            low2[i] = pair(k.low[3 * i + 2], k.offset_low[i]);
            offset[i] = k.offset_high[i];
        }
    }
};

// Four pixels as (s0, s1) and (s2, 1) pairs: their three outputs as bytes, channel after
// channel (the third twice).
__m128i transform4(const Pairs8& k, __m128i p01, __m128i p2) {
    __m128i g[3];
    for (int i = 0; i < 3; ++i) {
        const __m128i high =
            _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(p01, _mm_set1_epi32(k.high01[i])),
                                        _mm_madd_epi16(p2, _mm_set1_epi32(k.high2[i]))),
                          _mm_set1_epi32(k.offset[i]));
        const __m128i low = _mm_add_epi32(_mm_madd_epi16(p01, _mm_set1_epi32(k.low01[i])),
                                          _mm_madd_epi16(p2, _mm_set1_epi32(k.low2[i])));
        g[i] = _mm_srai_epi32(_mm_add_epi32(high, _mm_srli_epi32(low, 15)), 9);
    }
    return _mm_packus_epi16(_mm_packs_epi32(g[0], g[1]), _mm_packs_epi32(g[2], g[2]));
}

// Blocks of pixels gathered into pairs, four pixels a vector; the outputs scattered back.
std::uint64_t row8_sse2(const Split8& split, const unsigned char* src, unsigned char* dst,
                        std::uint64_t width) {
    constexpr std::uint64_t block = 64;
    alignas(16) std::int16_t pairs01[2 * block];
    alignas(16) std::int16_t pairs2[2 * block];
    alignas(16) unsigned char out[16];
    for (std::uint64_t i = 0; i < block; ++i) {
        pairs2[2 * i + 1] = 1;
    }
    const Pairs8 k(split);
    const std::uint64_t done = width & ~std::uint64_t{3};
    for (std::uint64_t x = 0; x < done; x += block) {
        const std::uint64_t n = done - x < block ? done - x : block;
        const unsigned char* s = src + 3 * x;
        for (std::uint64_t i = 0; i < n; ++i) {
            pairs01[2 * i] = s[3 * i];
            pairs01[2 * i + 1] = s[3 * i + 1];
            pairs2[2 * i] = s[3 * i + 2];
        }
        unsigned char* d = dst + 3 * x;
        for (std::uint64_t i = 0; i < n; i += 4) {
            const __m128i p01 = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs01 + 2 * i));
            const __m128i p2 = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs2 + 2 * i));
            _mm_store_si128(reinterpret_cast<__m128i*>(out), transform4(k, p01, p2));
            for (int p = 0; p < 4; ++p) {
                for (int c = 0; c < 3; ++c) {
                    d[3 * (i + p) + c] = out[4 * c + p];
                }
            }
        }
    }
    return done;
}

// With g = high sum + (low sum >> 16) = floor((raw + 2^23) / 2^16), the engine's rounding and
// clipping of raw come to g saturated to [0, 65535], its high byte.
template <bool Fold>
__attribute__((target("avx2"))) std::uint64_t row8_avx2_with(const Pairs16& k,
                                                             const unsigned char* src,
                                                             unsigned char* dst,
                                                             std::uint64_t width) {
    const __m256i pick01 =
        _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1, 1, -1, 3,
                         -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i pick2 =
        _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1, -1,
                         5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i unit = _mm256_set1_epi32(k.unit << 16);
    // The high bytes of channels 0 and 1 (words 0-3 and 4-7) and of channel 2 (words 0-3),
    // woven into pixel order; the last four bytes of each lane stay zero.
    const __m256i weave01 =
        _mm256_setr_epi8(1, 9, -1, 3, 11, -1, 5, 13, -1, 7, 15, -1, -1, -1, -1, -1, 1, 9, -1, 3,
                         11, -1, 5, 13, -1, 7, 15, -1, -1, -1, -1, -1);
    const __m256i weave2 =
        _mm256_setr_epi8(-1, -1, 1, -1, -1, 3, -1, -1, 5, -1, -1, 7, -1, -1, -1, -1, -1, -1, 1,
                         -1, -1, 3, -1, -1, 5, -1, -1, 7, -1, -1, -1, -1);
    const __m256i close_up = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    __m256i high01[3], high2[3], low01[3], low2[3], offset[3];
    for (int i = 0; i < 3; ++i) {
        high01[i] = _mm256_set1_epi32(k.high01[i]);
        high2[i] = _mm256_set1_epi32(k.high2[i]);
        low01[i] = _mm256_set1_epi32(k.low01[i]);
        low2[i] = _mm256_set1_epi32(k.low2[i]);
        offset[i] = _mm256_set1_epi32(k.offset[i]);
    }
    if (width < 11) {
        return 0;
    }
    for (std::uint64_t x = 0;;) {
        const unsigned char* s = src + 3 * x;
        const __m256i pixels = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), 1);
        const __m256i p01 = _mm256_shuffle_epi8(pixels, pick01);
        const __m256i p2 = _mm256_or_si256(_mm256_shuffle_epi8(pixels, pick2), unit);
        __m256i g[3];
        for (int i = 0; i < 3; ++i) {
            __m256i high = _mm256_add_epi32(_mm256_madd_epi16(p01, high01[i]),
                                            _mm256_madd_epi16(p2, high2[i]));
            if constexpr (!Fold) {
                high = _mm256_add_epi32(high, offset[i]);
            }
            const __m256i low =
                _mm256_add_epi32(_mm256_madd_epi16(p01, low01[i]), _mm256_madd_epi16(p2, low2[i]));
            g[i] = _mm256_add_epi32(high, _mm256_srai_epi32(low, 16));
        }
        const __m256i words01 = _mm256_packus_epi32(g[0], g[1]);
        const __m256i words2 = _mm256_packus_epi32(g[2], g[2]);
        const __m256i woven = _mm256_or_si256(_mm256_shuffle_epi8(words01, weave01),
                                              _mm256_shuffle_epi8(words2, weave2));
        // 24 bytes of output and 8 that the next step overwrites.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 3 * x),
                            _mm256_permutevar8x32_epi32(woven, close_up));
        if (x + 19 <= width) {
            x += 8;
        } else if (x + 11 < width) {
            // The last pixels but three from further back: those done twice get the same
            // values.
            x = width - 11;
        } else {
            return x + 8;
        }
    }
}

// Eight pixels a step, four in each 128-bit lane, loaded 16 bytes at a time and stored 32
// bytes at a time: three pixels past the eight must exist, so the last three of a row are
// left to the per-pixel loop.
__attribute__((target("avx2"))) std::uint64_t row8_avx2(const Split8& split,
                                                        const unsigned char* src,
                                                        unsigned char* dst, std::uint64_t width) {
    const Pairs16 k(split);
    return k.folded ? row8_avx2_with<true>(k, src, dst, width)
                    : row8_avx2_with<false>(k, src, dst, width);
}

}  // namespace

Loops loops() {
    return Loops{&row8_sse2,
                 cpu_has_avx2() ? &row8_avx2 : nullptr,
                 cpu_has_avx512() ? &row8_avx512 : nullptr,
                 &row16_sse2,
                 cpu_has_avx2() ? &row16_avx2 : nullptr,
                 cpu_has_avx512() ? &row16_avx512 : nullptr,
                 cpu_has_avx512_ifma() ? &row16_ifma : nullptr};
}

#else

Loops loops() { return Loops{}; }

#endif

Row8 best_row8() {
    const Loops all = loops();
    return all.row8_avx512 != nullptr ? all.row8_avx512
           : all.row8_avx2 != nullptr ? all.row8_avx2
                                      : all.row8_sse2;
}

Row16 best_row16() {
    const Loops all = loops();
    return all.row16_ifma != nullptr     ? all.row16_ifma
           : all.row16_avx512 != nullptr ? all.row16_avx512
           : all.row16_avx2 != nullptr   ? all.row16_avx2
                                         : all.row16_sse2;
}

}  // namespace kel::colormatrix_rows
