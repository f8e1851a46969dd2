/*
 * Stands between readers or engines and the buffer that really stores the bytes, the entity. Until
 * an entity is bound the proxy only remembers the writer block size; afterwards it forwards the
 * calls. Readers are created with the proxy as their owner, so their requests pass through it too.
 * The proxy also ends the entity's life, by way of terminate().
 */
#include "kel/src/framework/buffer/public/kel_dstbufferproxy.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbufferbase.h"
#include "kel/src/framework/buffer/public/kel_srcbufferimpl.h"

namespace kel {

// Returns true, after reporting the calling function, when there is no entity. The forwarding
// methods test it first, and short-circuiting keeps them from using the null pointer.
bool KEL_DstBufferProxy::unbound(const char* function) const {
    if (entity_ != nullptr) {
        return false;
    }
    manager().status(KEL_ERROR_INVALID_OPERATION, function, __FILE__, __LINE__);
    return true;
}

bool KEL_DstBufferProxy::destroy() {
    // end() needs the entity while it is still bound, since terminate() clears the pointer.
    if (entity_ != nullptr) {
        entity_->end();
    }
    return KEL_DstBufferImpl::destroy();
}

bool KEL_DstBufferProxy::terminate() {
    if (entity_ == nullptr) {
        return true;
    }
    KEL_DstBufferBase* entity = entity_;
    // The pointer is cleared before the entity is destroyed, so a call that comes back through the
    // proxy meanwhile finds it unbound, and a second terminate() does nothing.
    entity_ = nullptr;
    return entity->destroy();
}

bool KEL_DstBufferProxy::block_bytes(unsigned long n) {
    if (entity_ != nullptr) {
        return entity_->block_bytes(n);
    }
    if (n == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_DstBufferProxy::block_bytes()", __FILE__,
                         __LINE__);
        return false;
    }
    block_bytes_ = n;
    return true;
}

unsigned long KEL_DstBufferProxy::block_bytes() const {
    return entity_ != nullptr ? entity_->block_bytes() : block_bytes_;
}

// Passes the remembered block size on before binding. entity_ is set only when both steps succeed,
// so after a failure the proxy does not destroy the entity it was offered.
bool KEL_DstBufferProxy::entity(KEL_DstBufferBase* entity) {
    if (entity == nullptr) {
        return false;
    }
    if (!entity->block_bytes(block_bytes()) || !entity->proxy(this)) {
        return false;
    }
    entity_ = entity;
    return true;
}

unsigned char* KEL_DstBufferProxy::get() {
    return unbound("KEL_DstBufferProxy::get()") ? nullptr : entity_->get();
}

bool KEL_DstBufferProxy::release(unsigned long n) {
    return !unbound("KEL_DstBufferProxy::release()") && entity_->release(n);
}

bool KEL_DstBufferProxy::src_block_bytes(unsigned long n) {
    return !unbound("KEL_DstBufferProxy::src_block_bytes()") && entity_->src_block_bytes(n);
}

unsigned long KEL_DstBufferProxy::src_block_bytes() const {
    return entity_ != nullptr ? entity_->src_block_bytes() : 0;
}

const unsigned char* KEL_DstBufferProxy::src_get(unsigned long pos, unsigned long& n) {
    // Cleared before the test, so an unbound call also reports zero bytes.
    n = 0;
    return unbound("KEL_DstBufferProxy::src_get()") ? nullptr : entity_->src_get(pos, n);
}

bool KEL_DstBufferProxy::src_get(unsigned char* mem, unsigned long pos, unsigned long& n) {
    n = 0;
    return !unbound("KEL_DstBufferProxy::src_get()") && entity_->src_get(mem, pos, n);
}

bool KEL_DstBufferProxy::src_skip(const KEL_SrcBuffer* reader, unsigned long pos,
                                  unsigned long& n) {
    n = 0;
    return !unbound("KEL_DstBufferProxy::src_skip()") && entity_->src_skip(reader, pos, n);
}

bool KEL_DstBufferProxy::src_release(const KEL_SrcBuffer* reader, unsigned long pos) {
    return !unbound("KEL_DstBufferProxy::src_release()") && entity_->src_release(reader, pos);
}

bool KEL_DstBufferProxy::src_end(const KEL_SrcBuffer* reader) {
    return !unbound("KEL_DstBufferProxy::src_end()") && entity_->src_end(reader);
}

KEL_SrcBufferImpl* KEL_DstBufferProxy::create_src_buffer(KEL_DstBufferImpl* owner) {
    return unbound("KEL_DstBufferProxy::create_src_buffer()") ? nullptr
                                                              : entity_->create_src_buffer(owner);
}

KEL_Vector<KEL_SrcBuffer*> KEL_DstBufferProxy::create_src_buffer(KEL_DstBufferImpl* owner,
                                                                 unsigned long count) {
    if (unbound("KEL_DstBufferProxy::create_src_buffer()")) {
        return KEL_Vector<KEL_SrcBuffer*>(manager());
    }
    return entity_->create_src_buffer(owner, count);
}

// Being unbound is no error here: the notice is dropped without a status.
void KEL_DstBufferProxy::notify() {
    if (entity_ != nullptr) {
        entity_->notify();
    }
}

KEL_SrcBuffer* KEL_DstBufferProxy::src_buffer() { return create_src_buffer(this); }

KEL_Vector<KEL_SrcBuffer*> KEL_DstBufferProxy::src_buffer(unsigned long count) {
    return create_src_buffer(this, count);
}

}  // namespace kel
