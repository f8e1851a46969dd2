/*
 * Supplies the default reader side of a buffer: it creates readers, binds them to an owner and
 * answers device requests with nothing. The owner is a separate argument because a proxy forwards
 * creation here, yet the readers must call the proxy. Readers are made in one request, for one or
 * for a group, and later requests are refused.
 */
#include "kel/src/framework/buffer/public/kel_dstbufferimpl.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbufferimpl.h"

namespace kel {

namespace {

KEL_SrcBufferImpl* new_reader(KEL_Manager& manager, KEL_DstBufferImpl* owner) {
    void* memory = manager.allocate(sizeof(KEL_SrcBufferImpl));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* reader = ::new (memory) KEL_SrcBufferImpl(manager);
    // A reader that can't be bound is destroyed here, so callers see either a bound reader or
    // null.
    if (!reader->initiate(owner)) {
        reader->destroy();
        return nullptr;
    }
    reader->created(true);
    return reader;
}

}  // namespace

// By default the bytes are produced as for a get and the pointer is dropped; n tells the reader
// how far to move.
bool KEL_DstBufferImpl::src_skip(const KEL_SrcBuffer*, unsigned long pos, unsigned long& n) {
    return src_get(pos, n) != nullptr;
}

// Without device support the answer is zero bytes and null, with no status reported.
const unsigned char* KEL_DstBufferImpl::src_get(KEL_DeviceManager&, KEL_DeviceContext&,
                                                unsigned long, unsigned long& n,
                                                KEL_DeviceQueue**) {
    n = 0;
    return nullptr;
}

bool KEL_DstBufferImpl::src_skip(KEL_DeviceManager&, KEL_DeviceContext&, const KEL_SrcBuffer*,
                                 unsigned long, unsigned long& n, KEL_DeviceQueue**) {
    n = 0;
    return false;
}

KEL_SrcBufferImpl* KEL_DstBufferImpl::create_src_buffer(KEL_DstBufferImpl* owner) {
    if (readers_created_) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_DstBufferImpl::create_src_buffer()",
                         __FILE__, __LINE__);
        return nullptr;
    }
    KEL_SrcBufferImpl* reader = new_reader(manager(), owner);
    // Set only on success, so a failed attempt can be repeated.
    if (reader != nullptr) {
        readers_created_ = true;
    }
    return reader;
}

KEL_Vector<KEL_SrcBuffer*> KEL_DstBufferImpl::create_src_buffer(KEL_DstBufferImpl* owner,
                                                                unsigned long count) {
    KEL_Vector<KEL_SrcBuffer*> readers(manager());
    if (readers_created_) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_DstBufferImpl::create_src_buffer()",
                         __FILE__, __LINE__);
        return readers;
    }
    if (count == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_DstBufferImpl::create_src_buffer()",
                         __FILE__, __LINE__);
        return readers;
    }
    if (!readers.assign(count, nullptr)) {
        return readers;
    }
    for (unsigned long i = 0; i < count; ++i) {
        readers[i] = new_reader(manager(), owner);
        if (readers[i] == nullptr) {
            // The group is all or nothing: if the third of four readers fails, the first two are
            // destroyed and an empty vector is returned.
            for (unsigned long j = 0; j < i; ++j) {
                readers[j]->destroy();
            }
            readers.clear();
            return readers;
        }
    }
    readers_created_ = true;
    return readers;
}

KEL_SrcBuffer* KEL_DstBufferImpl::src_buffer() { return create_src_buffer(this); }

KEL_Vector<KEL_SrcBuffer*> KEL_DstBufferImpl::src_buffer(unsigned long count) {
    return create_src_buffer(this, count);
}

}  // namespace kel
