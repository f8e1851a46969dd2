#include "kel/src/core/scale/source/kel_scaleqvrle.h"

#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"

namespace kel {

bool kel_scale_qvrle_store(KEL_Manager& manager, const KEL_Header& header, KEL_SrcBuffer* src,
                           KEL_DstBuffer* dst, KEL_QVRLEBuffer*& store) {
    // A width of 2^32 or more is refused by the line store.
    const bool block_set =
        dst->block_bytes(KEL_QVRLEBuffer::need_bytes(static_cast<std::uint32_t>(header.width)));
    store = KEL_QVRLEBuffer::create(manager, src, &header);
    return block_set && store != nullptr;
}

}  // namespace kel
