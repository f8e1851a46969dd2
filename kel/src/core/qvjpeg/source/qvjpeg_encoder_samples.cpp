// The encoder's sample moves: a caller's line of three-component pixels split into the component
// lines, and an 8x8 square of samples into a block of centred values.
#include "kel/src/core/qvjpeg/source/qvjpeg_encode_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qvjpeg {

// Turns a caller's interleaved line into three component lines and cuts 8x8 blocks of centred
// samples out of a component. Each move has a portable and an AVX2 function with the same results.
// The AVX2 split handles 16 pixels per step and passes the rest of the line to the portable one;
// the AVX2 block move converts one row of eight samples per step. Where the target is not x86-64,
// the AVX2 names forward to the portable functions, so both names exist on every platform.
QVJPEG_VECTOR_CLONES void split_pixels_portable(const std::uint8_t* line, std::uint64_t width,
                                                std::uint8_t* c0, std::uint8_t* c1,
                                                std::uint8_t* c2) {
    for (std::uint64_t x = 0; x < width; ++x) {
        c0[x] = line[3 * x];
        c1[x] = line[3 * x + 1];
        c2[x] = line[3 * x + 2];
    }
}

void samples_to_block_portable(const std::uint8_t* src, std::uint64_t stride, std::int32_t* out) {
    for (int y = 0; y < 8; ++y, src += stride, out += 8) {
        // Widened before the subtraction so the result can be negative: 0 becomes -128 and 255
        // becomes 127.
        for (int x = 0; x < 8; ++x) out[x] = static_cast<std::int32_t>(src[x]) - 128;
    }
}

#if defined(__x86_64__)

namespace {

// For component k of 16 pixels held in three 16-byte pieces: which byte of piece p each output
// byte takes (0x80: none).
struct SplitMasks {
    // Indexed by component, piece and output byte.
    std::uint8_t byte[3][3][16];
    constexpr SplitMasks() : byte() {
        for (int k = 0; k < 3; ++k)
            for (int p = 0; p < 3; ++p)
                for (int i = 0; i < 16; ++i) {
                    // The position of the wanted byte inside piece p. Component 1 of pixel 5 is
                    // byte 3 * 5 + 1 = 16 of the 48: outside piece 0 (16), first in piece 1 (0),
                    // and outside piece 2 (-16).
                    const int at = 3 * i + k - 16 * p;
                    byte[k][p][i] = at >= 0 && at < 16 ? static_cast<std::uint8_t>(at) : 0x80;
                }
    }
};
constexpr SplitMasks kSplitMasks;

QVJPEG_AVX2 inline __m128i split_component(const __m128i* piece, int k) {
    __m128i v = _mm_setzero_si128();
    for (int p = 0; p < 3; ++p) {
        const __m128i mask =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSplitMasks.byte[k][p]));
        // The shuffle writes zero where the mask byte has its top bit set. Each output byte comes
        // from exactly one piece, so or-ing the three results assembles the component.
        v = _mm_or_si128(v, _mm_shuffle_epi8(piece[p], mask));
    }
    return v;
}

}  // namespace

QVJPEG_AVX2 void split_pixels_avx2(const std::uint8_t* line, std::uint64_t width, std::uint8_t* c0,
                                   std::uint8_t* c1, std::uint8_t* c2) {
    std::uint8_t* const planes[3] = {c0, c1, c2};
    std::uint64_t x = 0;
    // A step reads 48 bytes, exactly 16 pixels, so the condition also keeps the loads inside the
    // line.
    for (; x + 16 <= width; x += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(line + 3 * x);
        const __m128i piece[3] = {_mm_loadu_si128(in), _mm_loadu_si128(in + 1),
                                  _mm_loadu_si128(in + 2)};
        for (int k = 0; k < 3; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[k] + x), split_component(piece, k));
    }
    // The remaining 0 to 15 pixels. A width of 70 takes four steps and leaves six here.
    split_pixels_portable(line + 3 * x, width - x, c0 + x, c1 + x, c2 + x);
}

QVJPEG_AVX2 void samples_to_block_avx2(const std::uint8_t* src, std::uint64_t stride,
                                       std::int32_t* out) {
    const __m256i centre = _mm256_set1_epi32(128);
    for (int y = 0; y < 8; ++y, src += stride) {
        // Loads eight bytes and no more, so nothing beyond the square is read even in the last row
        // of a plane. Widened to 32 bits, they fill one 256-bit register.
        const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * y),
                            _mm256_sub_epi32(_mm256_cvtepu8_epi32(row), centre));
    }
}

#else

void split_pixels_avx2(const std::uint8_t* line, std::uint64_t width, std::uint8_t* c0,
                       std::uint8_t* c1, std::uint8_t* c2) {
    split_pixels_portable(line, width, c0, c1, c2);
}

void samples_to_block_avx2(const std::uint8_t* src, std::uint64_t stride, std::int32_t* out) {
    samples_to_block_portable(src, stride, out);
}

#endif

}  // namespace qvjpeg
