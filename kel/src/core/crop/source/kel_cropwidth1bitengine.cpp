/*
 * Holds the setup shared by the 1-bit column engines: the version gate, the check for 1-bit
 * samples and the mask for the last output byte.
 */
#include "kel/src/core/crop/public/kel_cropwidth1bitengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_CropWidth1BitEngine::check_src_condition(const KEL_Header* header) const {
    return header->bits == 1;
}

bool KEL_CropWidth1BitEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                       KEL_DstBuffer* dst, unsigned long x, unsigned long width) {
    if (!KEL_CropWidthEngine::initiate(header, src, dst, x, width)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_CropWidth1BitEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // 20 columns of one channel leave a tail of 4, and 0xFF << 4 cut to a byte is 0xF0. A tail of
    // 0 needs its own case, as a shift by 8 would give 0 and wipe a full byte.
    const unsigned tail = (kept_columns_ * header->channels) % 8;
    last_mask_ = tail == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - tail));
    return true;
}

bool KEL_CropWidth1BitEngine::initiate_gated(const char* name, const KEL_Header* header,
                                             KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                                             unsigned long x, unsigned long width) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    // The class name pins the call to this class, since the derived initiate() methods call this
    // function themselves.
    return KEL_CropWidth1BitEngine::initiate(header, src, dst, x, width);
}

}  // namespace kel
