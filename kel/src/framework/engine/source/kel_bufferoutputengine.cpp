/*
 * Implements the output side of an engine in two forms: one that owns a destination buffer and
 * hands out readers on it, and one that has no such output and answers each request for it with
 * KEL_ERROR_INVALID_OPERATION. In the first form initiate() stores a header copy and the buffer,
 * src_buffer() and branch() then give out readers, and terminate() destroys the buffer of a
 * created engine.
 */
#include "kel/src/framework/engine/public/kel_bufferoutputengine.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbufferimpl.h"
#include "kel/src/framework/engine/public/kel_nop.h"

namespace kel {

bool KEL_BufferOutputEngine::initiate(const KEL_Header* header, KEL_DstBuffer* dst) {
    if (!KEL_Engine::initiate()) {
        return false;
    }
    // dst_ is set only after all checks have passed, so after a failed first initiation it is
    // still null and the buffer remains the caller's.
    if (header == nullptr || dst == nullptr || !header->is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_BufferOutputEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    if (!header_.copy_from(*header)) {
        return false;
    }
    dst_ = dst;
    return true;
}

bool KEL_BufferOutputEngine::destroy() {
    // The buffer is notified before the engine leaves the manager. For a null dst_ the cast gives
    // null and the step is skipped.
    if (auto* impl = dynamic_cast<KEL_DstBufferImpl*>(dst_)) {
        impl->notify();
    }
    return KEL_Engine::destroy();
}

bool KEL_BufferOutputEngine::terminate() {
    // An engine that was never created does not own dst_, so there is nothing to release and that
    // counts as success.
    if (!created() || dst_ == nullptr) {
        return true;
    }
    KEL_DstBuffer* dst = dst_;
    // Cleared before the call, so that a second terminate() cannot destroy the buffer again.
    dst_ = nullptr;
    return dst->destroy();
}

KEL_SrcBuffer* KEL_BufferOutputEngine::src_buffer() {
    // A missing buffer and one of another kind both give null here and end in the same error.
    auto* impl = dynamic_cast<KEL_DstBufferImpl*>(dst_);
    if (impl == nullptr) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_BufferOutputEngine::src_buffer()",
                         __FILE__, __LINE__);
        return nullptr;
    }
    return impl->src_buffer();
}

KEL_Vector<KEL_Engine*> KEL_BufferOutputEngine::branch(unsigned long n) {
    KEL_Vector<KEL_Engine*> engines(manager());
    auto* impl = dynamic_cast<KEL_DstBufferImpl*>(dst_);
    if (impl == nullptr) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_BufferOutputEngine::branch()", __FILE__,
                         __LINE__);
        return engines;
    }
    KEL_Vector<KEL_SrcBuffer*> readers = impl->src_buffer(n);
    // Fewer readers than asked for is a failure; an empty result tells the caller so.
    if (readers.size() != n) {
        for (KEL_SrcBuffer* reader : readers) {
            reader->destroy();
        }
        return engines;
    }
    KEL_Nop* nop = KEL_Nop::create(manager());
    if (nop == nullptr) {
        for (KEL_SrcBuffer* reader : readers) {
            reader->destroy();
        }
        return engines;
    }
    // Every reader goes to a pass-through engine, which owns it from then on (or destroys it
    // when it cannot be built); engines built so far stay registered until clear().
    bool ok = engines.reserve(n);
    // The loop runs to the end even after a failure, because the remaining readers still have no
    // owner. With n = 3 and a failure at i = 1, the operation has already dealt with readers[1]
    // and readers[2] is destroyed here.
    for (unsigned long i = 0; i < n; ++i) {
        if (!ok) {
            readers[i]->destroy();
            continue;
        }
        KEL_Engine* engine = nop->engine(&header_, readers[i]);
        ok = engine != nullptr && engines.push_back(engine);
    }
    nop->destroy();
    // A partly filled list could pass for success, so it is emptied.
    if (!ok) {
        engines.clear();
    }
    return engines;
}

bool KEL_NoOutputEngine::skip() {
    manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_NoOutputEngine::skip()", __FILE__, __LINE__);
    return false;
}

const KEL_Header* KEL_NoOutputEngine::header() const {
    manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_NoOutputEngine::header()", __FILE__,
                     __LINE__);
    return nullptr;
}

KEL_SrcBuffer* KEL_NoOutputEngine::src_buffer() {
    manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_NoOutputEngine::src_buffer()", __FILE__,
                     __LINE__);
    return nullptr;
}

KEL_Vector<KEL_Engine*> KEL_NoOutputEngine::branch(unsigned long) {
    manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_NoOutputEngine::branch()", __FILE__,
                     __LINE__);
    return KEL_Vector<KEL_Engine*>(manager());
}

}  // namespace kel
