/*
 * Common base for engines that change only the row width. Its initiate() records the source and
 * output widths, the channel count and both row sizes, and sets the buffers' block sizes to match,
 * so derived engines call it before using those fields.
 */
#include "kel/src/core/scale/public/kel_scalewidthengine.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_ScaleWidthEngine::skip() { return src()->skip(); }

// False if the padded row overflows 64 bits or holds more than 0xFFFFFFFF samples: width 2^30 - 4
// with padding 4 and 4 channels gives 2^32 and fails.
bool KEL_ScaleWidthEngine::padded_row_indexable(std::uint64_t padding) const {
    std::uint64_t padded_samples = 0;
    return !__builtin_add_overflow(src_width, padding, &padded_samples) &&
           !__builtin_mul_overflow(padded_samples, channels, &padded_samples) &&
           padded_samples <= 0xFFFFFFFFu;
}

bool KEL_ScaleWidthEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                    KEL_DstBuffer* dst, unsigned long width) {
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (width == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ScaleWidthEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // Has to precede the row_bytes() call on the output header, which works from this width.
    output_header().width = width;
    src_width = header->width;
    dst_width = width;
    channels = header->channels;
    if (!header->row_bytes(src_line_bytes) || !output_header().row_bytes(dst_line_bytes)) {
        return false;
    }
    const bool src_set = src->block_bytes(src_line_bytes);
    const bool dst_set = dst->block_bytes(dst_line_bytes);
    return src_set && dst_set;
}

}  // namespace kel
