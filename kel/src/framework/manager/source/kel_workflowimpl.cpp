/*
 * Gives engines their output proxy and works out how many bytes a whole output takes.
 */
#include "kel/src/framework/manager/public/kel_workflowimpl.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbufferproxy.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_DstBuffer* KEL_WorkflowImpl::dst_buffer() {
    // Only the error bits count, so a warning does not stop new engines.
    if ((manager_->status().ext_code() & KEL_ERROR) != 0) {
        return nullptr;
    }
    auto* proxy = kel_construct<KEL_DstBufferProxy>(*manager_);
    if (proxy == nullptr) {
        return nullptr;
    }
    if (!proxy->initiate()) {
        proxy->destroy();
        return nullptr;
    }
    // Marked only after initiate() has succeeded; a proxy that fails there is destroyed unmarked.
    proxy->created(true);
    return proxy;
}

std::uint64_t KEL_WorkflowImpl::plane_bytes(const KEL_Engine* engine) {
    if (engine == nullptr) {
        return 0;
    }
    const KEL_Header* header = engine->header();
    if (header == nullptr) {
        return 0;
    }
    // 128-bit arithmetic: a row may need more than 64 bits before the division by 8.
    __extension__ typedef unsigned __int128 Wide;
    // Adding 7 rounds a row up to whole bytes: 10 pixels of 1 bit in 1 channel give (10 + 7) / 8 =
    // 2.
    const Wide row = (static_cast<Wide>(header->width) * header->bits * header->channels + 7) / 8;
    const Wide plane = row * header->height;
    return plane > UINT64_MAX ? 0 : static_cast<std::uint64_t>(plane);
}

}  // namespace kel
