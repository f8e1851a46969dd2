/*
 * Turns get, skip and release calls into positions in the owner's stream. A get reads at position_
 * and update() moves it on; a release works out up to where the reader needs nothing more and
 * tells the owner. Skipped bytes have no release of their own, so they are added at once when no
 * block is held and otherwise wait in held_skips_.
 */
#include "kel/src/framework/buffer/public/kel_srcbufferimpl.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbufferimpl.h"

namespace kel {

bool KEL_SrcBufferImpl::initiate(KEL_DstBufferImpl* owner) {
    if (owner == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_SrcBufferImpl::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // The owner is stored first because block_bytes() calls it. The reader block size starts out
    // equal to the writer's.
    owner_ = owner;
    return block_bytes(owner->block_bytes()) && depend_on(owner);
}

bool KEL_SrcBufferImpl::terminate() { return owner_ == nullptr || owner_->src_end(this); }

bool KEL_SrcBufferImpl::block_bytes(unsigned long n) {
    // R must not change after the first get, because release_done() multiplies the number of
    // releases by it.
    if (gets_ != 0) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_SrcBufferImpl::block_bytes()", __FILE__,
                         __LINE__);
        return false;
    }
    if (n == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_SrcBufferImpl::block_bytes()", __FILE__,
                         __LINE__);
        return false;
    }
    return owner_->src_block_bytes(n);
}

unsigned long KEL_SrcBufferImpl::block_bytes() const { return owner_->src_block_bytes(); }

bool KEL_SrcBufferImpl::update(unsigned long* n, unsigned long bytes) {
    position_ += bytes;
    if (n != nullptr) {
        *n = bytes;
    } else if (bytes < owner_->src_block_bytes()) {
        // Whole blocks only: the short tail is consumed and the caller sees the end.
        owner_->src_release(this, position_);
        return false;
    }
    // Counts only blocks that were handed out, so a tail consumed with n null calls for no
    // release.
    ++gets_;
    return true;
}

const unsigned char* KEL_SrcBufferImpl::get(unsigned long* n) {
    if (n != nullptr) {
        *n = 0;
    }
    unsigned long k = 0;
    const unsigned char* p = owner_->src_get(position_, k);
    if (p == nullptr) {
        return nullptr;
    }
    return update(n, k) ? p : nullptr;
}

bool KEL_SrcBufferImpl::get(unsigned char* mem, unsigned long* n) {
    if (mem == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_SrcBufferImpl::get()", __FILE__, __LINE__);
        return false;
    }
    if (n != nullptr) {
        *n = 0;
    }
    unsigned long k = 0;
    if (!owner_->src_get(mem, position_, k)) {
        return false;
    }
    return update(n, k);
}

bool KEL_SrcBufferImpl::release_done() {
    std::size_t folded = 0;
    while (folded < held_skips_.size() && held_skips_[folded].gets <= releases_) {
        skipped_ += held_skips_[folded].bytes;
        ++folded;
    }
    if (folded != 0) {
        held_skips_.erase(held_skips_.begin(), held_skips_.begin() + folded);
    }
    // With R = 100, take a get, a skip of 100, a second get and one release. The skip was stored
    // with gets = 1, so it is added now, and the owner is told 100 * 1 + 100 = 200, where the
    // second block starts.
    return owner_->src_release(this, owner_->src_block_bytes() * releases_ + skipped_);
}

bool KEL_SrcBufferImpl::skip_release(unsigned long& bytes) {
    if (bytes == 0) {
        return true;
    }
    if (releases_ == gets_) {
        skipped_ += bytes;
        return release_done();
    }
    // Blocks are held: the skipped bytes lie after them and wait for their release.
    if (!held_skips_.empty() && held_skips_.back().gets == gets_) {
        held_skips_.back().bytes += bytes;
        return true;
    }
    // A skip that follows a newer get needs its own entry; entries therefore stay in rising order
    // of gets, which lets release_done() stop at the first one not yet due.
    return held_skips_.push_back({gets_, bytes});
}

bool KEL_SrcBufferImpl::skip() {
    unsigned long k = 0;
    if (!owner_->src_skip(this, position_, k)) {
        return false;
    }
    position_ += k;
    return skip_release(k);
}

bool KEL_SrcBufferImpl::release() {
    // Keeps releases_ from passing gets_, so the owner is not told to drop bytes that were never
    // got.
    if (releases_ >= gets_) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_SrcBufferImpl::release()", __FILE__,
                         __LINE__);
        return false;
    }
    ++releases_;
    return release_done();
}

}  // namespace kel
