/*
 * Cuts 1-bit rows whose first kept bit starts a byte, so each row is a plain copy with its last
 * byte masked. Other offsets are refused during setup.
 */
#include "kel/src/core/crop/public/kel_cropwidth1bitbsengine.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_CropWidth1BitBSEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                         KEL_DstBuffer* dst, unsigned long x, unsigned long width) {
    static const char* const name = "KEL_CropWidth1BitBSEngine::initiate()";
    if (!initiate_gated(name, header, src, dst, x, width)) {
        return false;
    }
    if (first_column_ * header->channels % 8 != 0) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool KEL_CropWidth1BitBSEngine::process(const unsigned char* src_row, unsigned char* dst_row) {
    std::memcpy(dst_row, src_row + src_offset_, dst_row_bytes_);
    // The last byte copied may hold pixels right of the cut, and the mask zeroes them: 12 kept
    // bits take 2 bytes, the second masked with 0xF0.
    dst_row[dst_row_bytes_ - 1] &= last_mask_;
    return true;
}

}  // namespace kel
