/*
 * Passes encoder calls on to a worker that initialize builds in memory from the given allocator
 * and terminate destroys. While there is no worker, calls answer -1 and the checksum reads
 * 0xFFFFFFFF.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"

#include <new>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvdwrqencprivateorg.h"

namespace kvdlib {

KvdWRQEncodePublic::~KvdWRQEncodePublic() { terminate(); }

int KvdWRQEncodePublic::initialize() {
    // Releases an earlier worker first, so initializing again does not leak it.
    terminate();
    void* block = kvdlib_alloc(allocator_, sizeof(KvdWRQEncPrivateOrg));
    if (block == nullptr) {
        return -1;
    }
    auto* worker = new (block) KvdWRQEncPrivateOrg(allocator_);
    // Set before the worker's own initialize, so that terminate can find and release it on
    // failure.
    worker_ = worker;
    if (worker->initialize() != 0) {
        terminate();
        return -1;
    }
    return 0;
}

int KvdWRQEncodePublic::terminate() {
    if (worker_ != nullptr) {
        // The worker ends its own work before its destructor runs, and its memory goes back last.
        worker_->terminate();
        worker_->~KvdWRQEncPrivateOrg();
        kvdlib_free(allocator_, worker_);
        worker_ = nullptr;
    }
    return 0;
}

int KvdWRQEncodePublic::startEncoder(KvdWRQCallback callback, void* context) {
    if (worker_ == nullptr) {
        return -1;
    }
    worker_->startEncoder(callback, context);
    return 0;
}

long KvdWRQEncodePublic::encodeBuffer(const void* data, unsigned long size) {
    return worker_ != nullptr ? worker_->encodeBuffer(data, size) : -1;
}

long KvdWRQEncodePublic::endEncoder() { return worker_ != nullptr ? worker_->endEncoder() : -1; }

std::int64_t KvdWRQEncodePublic::getCount() const {
    return worker_ != nullptr ? worker_->getCount() : -1;
}

std::uint64_t KvdWRQEncodePublic::getCheckSum() const {
    return worker_ != nullptr ? worker_->getCheckSum() : 0xFFFFFFFFu;
}

}  // namespace kvdlib
