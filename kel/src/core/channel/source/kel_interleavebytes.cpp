#include "kel/src/core/channel/source/kel_interleavebytes.h"

#include <immintrin.h>

#include "kel/src/framework/base/public/kel_cpufeatures.h"

namespace kel::channel {

namespace {

// The byte shuffle that places plane `plane`'s samples in output bytes 16 * part .. + 15 of a
// group of 16 pixels (0x80 elsewhere, which gives zero).
struct PlaneMasks {
    alignas(16) unsigned char bytes[3][3][16];  // [part][plane][byte]

    constexpr PlaneMasks() : bytes{} {
        for (int part = 0; part < 3; ++part) {
            for (int plane = 0; plane < 3; ++plane) {
                for (int p = 0; p < 16; ++p) {
                    const int q = 16 * part + p;
                    bytes[part][plane][p] =
                        q % 3 == plane ? static_cast<unsigned char>(q / 3) : 0x80;
                }
            }
        }
    }
};

constexpr PlaneMasks masks;

// Pixels x .. x + 15 of the three planes into output bytes 3 * x .. 3 * x + 47.
__attribute__((target("avx2"), always_inline)) inline void group_avx2(
    const __m128i (&m)[3][3], const unsigned char* r, const unsigned char* g,
    const unsigned char* b, unsigned char* out, std::uint64_t x) {
    const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
    const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    unsigned char* o = out + 3 * x;
    for (int part = 0; part < 3; ++part) {
        const __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(vr, m[part][0]), _mm_shuffle_epi8(vg, m[part][1])),
            _mm_shuffle_epi8(vb, m[part][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * part), v);
    }
}

__attribute__((target("avx2"))) std::uint64_t interleave_3_bytes_avx2(const unsigned char* r,
                                                                      const unsigned char* g,
                                                                      const unsigned char* b,
                                                                      unsigned char* out,
                                                                      std::uint64_t width) {
    __m128i m[3][3];
    for (int part = 0; part < 3; ++part) {
        for (int plane = 0; plane < 3; ++plane) {
            m[part][plane] =
                _mm_load_si128(reinterpret_cast<const __m128i*>(masks.bytes[part][plane]));
        }
    }
    std::uint64_t x = 0;
    for (; x + 16 <= width; x += 16) {
        group_avx2(m, r, g, b, out, x);
    }
    return x;
}

}  // namespace

std::uint64_t interleave_3_bytes_vector(const unsigned char* r, const unsigned char* g,
                                        const unsigned char* b, unsigned char* out,
                                        std::uint64_t width) {
    return cpu_has_avx2() ? interleave_3_bytes_avx2(r, g, b, out, width) : 0;
}

}  // namespace kel::channel
