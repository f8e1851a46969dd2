/*
 * Prepares what the row engines share: the two heights, the source rows per output row, and one
 * row as the block size of both buffers.
 */
#include "kel/src/core/scale/public/kel_scaleheightengine.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_ScaleHeightEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst, unsigned long height) {
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    // Refused before the division below, which needs a nonzero height.
    if (height == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ScaleHeightEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    output_header().height = height;
    dst_height = height;
    src_height = header->height;
    // Source rows per output row: 100 rows to 40 give 2.5, and 40 to 100 give 0.4.
    ratio = static_cast<double>(src_height) / static_cast<double>(height);
    if (!header->row_bytes(row_bytes)) {
        return false;
    }
    const bool src_set = src->block_bytes(row_bytes);
    const bool dst_set = dst->block_bytes(row_bytes);
    return src_set && dst_set;
}

}  // namespace kel
