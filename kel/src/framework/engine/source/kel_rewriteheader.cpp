/*
 * Passes data through unchanged under a different header. engine() takes the header and reader of
 * the previous engine and a new destination buffer, and initiate() sets up the inherited
 * pass-through with them before it swaps the output header. The copying itself is the inherited
 * execute().
 */
#include "kel/src/framework/engine/public/kel_rewriteheader.h"

#include <cstdint>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_RewriteHeaderEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                       KEL_DstBuffer* dst, const KEL_Header& new_header) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, "KEL_RewriteHeaderEngine::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    if (!KEL_NopEngine::initiate(header, src, dst)) {
        return false;
    }
    // A raw header has a computable row size, so both sides switch to blocks of one new row. They
    // must change together, because the inherited execute() refuses a reader block larger than the
    // destination block.
    if (new_header.encode_type() == KEL_EncodeType::raw()) {
        std::uint64_t row = 0;
        if (!new_header.row_bytes(row) || !src->block_bytes(row) || !dst->block_bytes(row)) {
            return false;
        }
    }
    // This has to follow the base initiate(), which is given the old header for the output side.
    return output_header().copy_from(new_header);
}

KEL_Engine* KEL_RewriteHeader::engine(KEL_Engine* previous, const KEL_Header& new_header) {
    if (previous == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_RewriteHeader::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    KEL_SrcBuffer* reader = previous->src_buffer();
    KEL_DstBuffer* buffer = manager().dst_buffer();
    KEL_RewriteHeaderEngine* rewrite =
        build<KEL_RewriteHeaderEngine>([&](KEL_RewriteHeaderEngine& engine) {
            return engine.initiate(previous->header(), reader, buffer, new_header);
        });
    return add_engine(rewrite, reader, buffer);
}

}  // namespace kel
