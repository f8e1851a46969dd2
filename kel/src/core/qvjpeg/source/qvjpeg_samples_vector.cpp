// Centred values to samples, eight at a time. The sample-range table gives v + 128 for v from
// -128 to 127, 255 from 128 to 639 and 0 elsewhere: with t = v + 128, 0 for any t outside 0 to
// 767 and min(t, 255) inside, which the saturating pack to bytes supplies.
#include "kel/src/core/qvjpeg/source/qvjpeg_samples_vector.h"

#include <immintrin.h>

#include "kel/src/core/qvjpeg/source/qvjpeg_encode_kernels.h"
#include "kel/src/framework/base/public/kel_cpufeatures.h"

namespace qvjpeg {
namespace {

// Turns runs of coefficient blocks into 8-bit samples laid out as an image, writing an 8x8, 4x4 or
// 2x2 square per block. Blocks are read consecutively, row of blocks by row of blocks, and each
// lands at its place in dst, whose lines are stride bytes apart. Values are first shifted and
// windowed as 32-bit integers, then narrowed by saturating packs. The 8x8 form picks AVX2 at run
// time where the processor has it; the smaller forms use SSE2 throughout.
inline __m128i within_window(__m128i v) {
    const __m128i t = _mm_add_epi32(v, _mm_set1_epi32(128));
    // The mask makes far overshoots 0 where saturation alone would give 255. For v = 200, t is 328
    // and later packs to 255; for v = 640, t is 768 and becomes 0; for v = -129, t is -1 and
    // becomes 0.
    const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(t, _mm_set1_epi32(-1)),
                                         _mm_cmplt_epi32(t, _mm_set1_epi32(768)));
    return _mm_and_si128(t, inside);
}

// Rows y and y + 1 of a block, 16 values, as 16 samples.
inline __m128i two_rows(const std::int32_t* values) {
    const auto* p = reinterpret_cast<const __m128i*>(values);
    // Windowed values lie between 0 and 767, so the signed pack to 16 bits loses nothing; the
    // clamp to 255 happens in the final pack to bytes.
    const __m128i first = _mm_packs_epi32(within_window(_mm_loadu_si128(p)),
                                          within_window(_mm_loadu_si128(p + 1)));
    const __m128i second = _mm_packs_epi32(within_window(_mm_loadu_si128(p + 2)),
                                           within_window(_mm_loadu_si128(p + 3)));
    return _mm_packus_epi16(first, second);
}

void block_to_square(const qvjpeg_block* block, std::uint8_t* dst, std::uint64_t stride) {
    for (int y = 0; y < 8; y += 2, dst += 2 * stride) {
        const __m128i samples = two_rows(block->coef + y * 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), samples);
        // The low eight bytes are row y and the high eight are row y + 1, brought down by the
        // shift.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_srli_si128(samples, 8));
    }
}

// The top-left 4x4 values of a block (rows y and y + 1, four each) as eight samples.
inline __m128i two_half_rows(const std::int32_t* values) {
    const auto* p = reinterpret_cast<const __m128i*>(values);
    // Each vector holds four values and a row has eight, so p + 2 is the start of the next row;
    // columns 4 to 7 at p + 1 are passed over.
    const __m128i pair = _mm_packs_epi32(within_window(_mm_loadu_si128(p)),
                                         within_window(_mm_loadu_si128(p + 2)));
    // Only the low eight bytes are used, so the second operand merely fills the register.
    return _mm_packus_epi16(pair, pair);
}

void block_to_square4(const qvjpeg_block* block, std::uint8_t* dst, std::uint64_t stride) {
    for (int y = 0; y < 4; y += 2, dst += 2 * stride) {
        const std::uint64_t samples =
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(two_half_rows(block->coef + y * 8)));
        const std::uint32_t first = static_cast<std::uint32_t>(samples);
        const std::uint32_t second = static_cast<std::uint32_t>(samples >> 32);
        // Exactly four bytes are written per line, which leaves the neighbouring squares alone,
        // and dst needs no alignment.
        __builtin_memcpy(dst, &first, 4);
        __builtin_memcpy(dst + stride, &second, 4);
    }
}

// The top-left 2x2 values of a block as two pairs of samples.
void block_to_square2(const qvjpeg_block* block, std::uint8_t* dst, std::uint64_t stride) {
    const std::uint64_t samples =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(two_half_rows(block->coef)));
    const std::uint16_t first = static_cast<std::uint16_t>(samples);
    // Row 1 starts at bit 32, because four samples of row 0 come first; bits 16 to 31 are its
    // columns 2 and 3, which are dropped.
    const std::uint16_t second = static_cast<std::uint16_t>(samples >> 32);
    __builtin_memcpy(dst, &first, 2);
    __builtin_memcpy(dst + stride, &second, 2);
}

#if defined(__x86_64__)

QVJPEG_AVX2 inline __m256i within_window_avx2(__m256i v) {
    const __m256i t = _mm256_add_epi32(v, _mm256_set1_epi32(128));
    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(t, _mm256_set1_epi32(-1)),
                                            _mm256_cmpgt_epi32(_mm256_set1_epi32(768), t));
    return _mm256_and_si256(t, inside);
}

// Two rows a vector each: the packs work within 128-bit halves, so the four-sample groups are
// put back in order before the stores.
QVJPEG_AVX2 void block_to_square_avx2(const qvjpeg_block* block, std::uint8_t* dst,
                                      std::uint64_t stride) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int y = 0; y < 8; y += 2, dst += 2 * stride) {
        const auto* p = reinterpret_cast<const __m256i*>(block->coef + y * 8);
        const __m256i first = within_window_avx2(_mm256_loadu_si256(p));
        const __m256i second = within_window_avx2(_mm256_loadu_si256(p + 1));
        const __m256i words = _mm256_packs_epi32(first, second);
        // With A and B for the two rows and 0 and 1 for their left and right halves, the packs
        // leave A0 B0 A0 B0 in the low lane and A1 B1 A1 B1 in the high one. Taking groups 0, 4,
        // 1, 5 first gives A0 A1 B0 B1, so both rows end up whole in the low 128 bits.
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
        const __m128i rows = _mm256_castsi256_si128(bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), rows);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_srli_si128(rows, 8));
    }
}

#endif

}  // namespace

void blocks_to_samples8_sse2(const qvjpeg_block* first, std::uint64_t across, std::uint64_t down,
                             std::uint8_t* dst, std::uint64_t stride) {
    const qvjpeg_block* block = first;
    for (std::uint64_t by = 0; by < down; ++by) {
        // block runs on across rows, so the blocks must be contiguous. With across = 2 the third
        // block has by = 1 and bx = 0 and starts at dst + 8 * stride.
        for (std::uint64_t bx = 0; bx < across; ++bx, ++block)
            block_to_square(block, dst + by * 8 * stride + bx * 8, stride);
    }
}

#if defined(__x86_64__)
// Executes AVX2 instructions, so it must be reached only after the processor check in
// blocks_to_samples8.
QVJPEG_AVX2 void blocks_to_samples8_avx2(const qvjpeg_block* first, std::uint64_t across,
                                         std::uint64_t down, std::uint8_t* dst,
                                         std::uint64_t stride) {
    const qvjpeg_block* block = first;
    for (std::uint64_t by = 0; by < down; ++by) {
        for (std::uint64_t bx = 0; bx < across; ++bx, ++block)
            block_to_square_avx2(block, dst + by * 8 * stride + bx * 8, stride);
    }
}
#endif

void blocks_to_samples8(const qvjpeg_block* first, std::uint64_t across, std::uint64_t down,
                        std::uint8_t* dst, std::uint64_t stride) {
#if defined(__x86_64__)
    // Both paths give the same samples, so the choice affects speed alone.
    if (kel::cpu_has_avx2()) return blocks_to_samples8_avx2(first, across, down, dst, stride);
#endif
    blocks_to_samples8_sse2(first, across, down, dst, stride);
}

void blocks_to_samples4(const qvjpeg_block* first, std::uint64_t across, std::uint64_t down,
                        std::uint8_t* dst, std::uint64_t stride) {
    const qvjpeg_block* block = first;
    for (std::uint64_t by = 0; by < down; ++by) {
        // The source still advances by a whole block although only its top-left 4x4 values are
        // used; the output squares sit four samples apart.
        for (std::uint64_t bx = 0; bx < across; ++bx, ++block)
            block_to_square4(block, dst + by * 4 * stride + bx * 4, stride);
    }
}

void blocks_to_samples2(const qvjpeg_block* first, std::uint64_t across, std::uint64_t down,
                        std::uint8_t* dst, std::uint64_t stride) {
    const qvjpeg_block* block = first;
    for (std::uint64_t by = 0; by < down; ++by) {
        // The same walk with squares two samples apart: block (by, bx) = (1, 3) starts at dst + 2
        // * stride + 6.
        for (std::uint64_t bx = 0; bx < across; ++bx, ++block)
            block_to_square2(block, dst + by * 2 * stride + bx * 2, stride);
    }
}

}  // namespace qvjpeg
