/*
 * Supplies a job's parts for block-wise work: it builds the relation, chooses a buffer for each
 * new engine and runs engines one step at a time. An engine whose step returns false is destroyed
 * at once. After execute() this also reaches upstream, going from the engine's previous proxy to
 * the producer registered under it; after skip() only the engine itself goes.
 */
#include "kel/src/framework/manager/public/kel_blockworkflow.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbufferproxy.h"
#include "kel/src/framework/buffer/public/kel_stblockdstbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_enginemonitor.h"
#include "kel/src/framework/manager/public/kel_relationforst.h"

namespace kel {

KEL_Relation* KEL_BlockWorkflow::relation() const {
    void* memory = manager().allocate(sizeof(KEL_RelationForST));
    // The relation lives in the manager's memory, so it has to be released by a destructor call
    // and deallocate(), not by delete.
    return memory != nullptr ? ::new (memory) KEL_RelationForST(manager()) : nullptr;
}

KEL_DstBufferBase* KEL_BlockWorkflow::create_dst_buffer(KEL_Engine* engine) {
    const KEL_Header* header = engine != nullptr ? engine->header() : nullptr;
    // The size of encoded output is not known from the header, so create() gets no capacity here.
    // A missing header falls through to plane_bytes(), which gives 0 and so ends in the error
    // below.
    if (header != nullptr && header->encode_type() != KEL_EncodeType::raw()) {
        return KEL_STBlockDstBuffer::create(manager());
    }
    const std::uint64_t plane = plane_bytes(engine);
    if (plane == 0) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_BlockWorkflow::create_dst_buffer()",
                         __FILE__, __LINE__);
        return nullptr;
    }
    return KEL_STBlockDstBuffer::create(manager(), plane);
}

bool KEL_BlockWorkflow::execute(KEL_Engine* engine) {
    if (engine->execute()) {
        return true;
    }
    destroy_prev_and_current_engine(engine);
    return false;
}

bool KEL_BlockWorkflow::skip(KEL_Engine* engine) {
    if (engine->skip()) {
        return true;
    }
    engine->destroy();
    return false;
}

bool KEL_BlockWorkflow::destroy_prev_and_current_engine(KEL_Engine* engine) {
    auto* proxy = dynamic_cast<KEL_DstBufferProxy*>(KEL_EngineMonitor(engine).prev_dst_buf());
    if (proxy != nullptr && proxy->entity() != nullptr) {
        KEL_Engine* producer = manager().find(proxy);
        const auto* buffer = dynamic_cast<const KEL_STBlockDstBuffer*>(proxy->entity());
        // A producer whose buffer has a second reader must outlive this engine.
        const bool only_reader = buffer == nullptr || buffer->reader_count() <= 1;
        if (producer != nullptr && only_reader) {
            // Recursing before engine->destroy() takes a chain A, B, C that ends at C down in the
            // order A, B, C.
            destroy_prev_and_current_engine(producer);
        }
    }
    return engine->destroy();
}

}  // namespace kel
