/*
 * Hands out the data of a block source one byte at a time. initiate() allocates a buffer of one
 * source block, and get_byte() serves from it, fetching the next block when it is used up.
 */
#include "kel/src/framework/utility/public/kel_sourcedataprovider.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_SourceDataProvider* KEL_SourceDataProvider::create(KEL_Manager& manager,
                                                       KEL_SrcBuffer* source) {
    return KEL_ObjectCreator<KEL_SourceDataProvider>::create(manager, source);
}

bool KEL_SourceDataProvider::initiate(KEL_SrcBuffer* source) {
    if (source == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_SourceDataProvider::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    source_ = source;
    // The size is taken once, so the source's block size must not grow afterwards.
    memory_ = static_cast<unsigned char*>(manager().allocate(source->block_bytes()));
    if (memory_ == nullptr) {
        manager().status(KEL_ERROR_NOT_ENOUGH_MEMORY, "KEL_SourceDataProvider::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool KEL_SourceDataProvider::terminate() {
    manager().deallocate(memory_);
    memory_ = nullptr;
    return true;
}

bool KEL_SourceDataProvider::get_byte(unsigned char& byte) {
    // used_ is 0 when nothing is buffered. With blocks of 4 bytes, calls 2 to 4 end here and the
    // fifth fetches again.
    if (used_ > 0 && used_ < bytes_) {
        byte = memory_[used_++];
        return true;
    }
    // Reset before fetching, so that after a failure the next call asks the source again instead
    // of serving old bytes.
    used_ = 0;
    unsigned long n = 0;
    if (!source_->get(memory_, &n) || !source_->release()) {
        return false;
    }
    bytes_ = n;
    // An empty block also returns false, so callers cannot tell the end of data from a failure by
    // the result alone.
    if (n == 0) {
        return false;
    }
    byte = memory_[0];
    used_ = 1;
    return true;
}

}  // namespace kel
