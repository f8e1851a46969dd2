#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// The mask that clears the bits after the last sample of a raw row whose bit count is not a
// multiple of 8 (samples of 1 to 7 bits); 0xFF for every other header. With only_powers the
// mask is made for 1-, 2- and 4-bit samples only.
inline unsigned char kel_last_byte_mask(const KEL_Header& header, bool only_powers = false) {
    if (header.encode_type() != KEL_EncodeType::raw() || header.bits == 0 || header.bits > 7) {
        return 0xFF;
    }
    if (only_powers && header.bits != 1 && header.bits != 2 && header.bits != 4) {
        return 0xFF;
    }
    // Only the remainder modulo 8 matters, so the product is formed modulo 8.
    const unsigned rest =
        static_cast<unsigned>(((header.width % 8) * (header.channels % 8) * header.bits) % 8);
    return rest == 0 ? 0xFF : static_cast<unsigned char>(0xFFu << (8 - rest));
}

// Row bytes times height, or false (KEL_ERROR_INVALID_PARAM) when it does not fit 64 bits.
inline bool kel_plane_bytes(const KEL_Header& header, std::uint64_t& bytes) {
    std::uint64_t row = 0;
    if (!header.row_bytes(row)) {
        return false;
    }
    if (__builtin_mul_overflow(row, header.height, &bytes)) {
        header.manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Header::row_bytes()", __FILE__,
                                __LINE__);
        return false;
    }
    return true;
}

// Bytes per block moved through a buffer: one row for raw data (rows are never split), the
// job's default otherwise. False when a raw row does not fit 64 bits.
inline bool kel_block_bytes(KEL_Manager& manager, const KEL_Header& header, std::uint64_t& bytes) {
    bytes = manager.default_block_bytes();
    return header.encode_type() != KEL_EncodeType::raw() || header.row_bytes(bytes);
}

}  // namespace kel
