/*
 * Does the window arithmetic shared by the column engines: it clips the width, sets the output
 * header and derives the byte offset and row size that their process() methods use.
 */
#include "kel/src/core/crop/public/kel_cropwidthengine.h"

#include <algorithm>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

bool KEL_CropWidthEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                                   unsigned long x, unsigned long width) {
    if (!KEL_ProcessLineToLineWSEngine::initiate(header, src, dst)) {
        return false;
    }
    if (width == 0 || x >= header->width) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_CropWidthEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // In 48 columns, x 40 and width 20 keep 8.
    kept_columns_ = std::min<std::uint64_t>(width, header->width - x);
    first_column_ = x;
    output_header().width = kept_columns_;
    // x lies inside a row whose size row_bytes() has checked, so this cannot wrap.
    src_offset_ = std::uint64_t{x} * header->bits * header->channels / 8;
    // The row size comes from the output header, so the kept width must be stored there first.
    return output_header().row_bytes(dst_row_bytes_) && dst->block_bytes(dst_row_bytes_);
}

}  // namespace kel
