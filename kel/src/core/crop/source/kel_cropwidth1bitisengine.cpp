/*
 * Cuts 1-bit rows whose first kept bit lies inside a byte, by joining the low bits of each input
 * byte with the high bits of the next. Setup derives the two shifts, which add up to 8. Each row
 * is then done in steps of 16, 8 and 1 bytes, each step going on where the last stopped, and the
 * final byte is made separately.
 */
#include "kel/src/core/crop/public/kel_cropwidth1bitisengine.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

// The first byte becomes the most significant, so a left shift moves bits from one byte to the one
// before it, in pixel order. Copying with memcpy allows any alignment.
std::uint64_t load_big_endian(const unsigned char* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

void store_big_endian(unsigned char* p, std::uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

}  // namespace

bool KEL_CropWidth1BitISEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                         KEL_DstBuffer* dst, unsigned long x, unsigned long width) {
    static const char* const name = "KEL_CropWidth1BitISEngine::initiate()";
    if (!initiate_gated(name, header, src, dst, x, width)) {
        return false;
    }
    const unsigned shift = first_column_ * header->channels % 8;
    if (shift == 0) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    // With one channel and x 3, the shifts are 3 and 5. A shift of 0 was refused above.
    left_shift_ = static_cast<std::uint8_t>(shift);
    right_shift_ = static_cast<std::uint8_t>(8 - shift);
    return header->row_bytes(src_row_bytes_);
}

bool KEL_CropWidth1BitISEngine::process(const unsigned char* src_row, unsigned char* dst_row) {
    const unsigned char* in = src_row + src_offset_;
    const std::uint64_t n = dst_row_bytes_;
    const unsigned s = left_shift_;
    const unsigned r = right_shift_;
    std::uint64_t i = 0;
#ifdef __SSE2__
    // Sixteen output bytes from seventeen input bytes. The 16-bit shifts carry bits across
    // byte lanes; the masks keep each byte's own part.
    const __m128i high = _mm_set1_epi8(static_cast<char>(0xFF << s));
    // With s 3 and r 5 the masks are 0xF8 and 0x07, which clear the bits that the 16-bit shifts
    // bring in from the neighbouring byte.
    const __m128i low = _mm_set1_epi8(static_cast<char>(0xFF >> r));
    const __m128i left = _mm_cvtsi32_si128(static_cast<int>(s));
    const __m128i right = _mm_cvtsi32_si128(static_cast<int>(r));
    // The second load reads up to in[i + 16], so the bound keeps it within n bytes, and the last
    // output byte is left for the end.
    for (; i + 17 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
        const __m128i v = _mm_or_si128(_mm_and_si128(_mm_sll_epi16(a, left), high),
                                       _mm_and_si128(_mm_srl_epi16(b, right), low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst_row + i), v);
    }
#endif
    // Eight output bytes from nine input bytes, all before the last output byte.
    for (; i + 9 <= n; i += 8) {
        // The shift leaves the lowest s bits empty, and the top s bits of the ninth byte fill
        // them.
        store_big_endian(dst_row + i, (load_big_endian(in + i) << s) | (in[i + 8] >> r));
    }
    for (; i + 1 < n; ++i) {
        dst_row[i] = static_cast<unsigned char>((in[i] << s) | (in[i + 1] >> r));
    }
    // The byte after the last one is read only when it lies inside the input row.
    unsigned v = static_cast<unsigned>(in[n - 1]) << s;
    // In a 16-pixel row of one channel, x 12 and width 4 give offset 1 and n 1: the row has 2
    // bytes, so no next byte is read. With x 4 and width 8 the offset is 0 and the second byte
    // supplies the low half.
    if (src_offset_ + n < src_row_bytes_) {
        v |= in[n] >> r;
    }
    dst_row[n - 1] = static_cast<unsigned char>(v & last_mask_);
    return true;
}

}  // namespace kel
