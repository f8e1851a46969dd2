#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_feed.h"

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"

namespace kvdlib {

long kvdBufferSink(void* context, const void* data, unsigned long size) {
    return static_cast<KvdBuffer*>(context)->putBytes(data, static_cast<long>(size));
}

KvdFeedResult KvdPieceFeeder::feed(KvdWRQEncodePublic& compressor, const KvdBuffer& output) {
    const std::int64_t before = output.total();
    const long taken =
        compressor.encodeBuffer(data_ + position_, static_cast<unsigned long>(size_ - position_));
    if (taken < 0) {
        return KvdFeedResult::kError;
    }
    if (taken > 0) {
        position_ += taken;
        return KvdFeedResult::kPaused;
    }
    // Nothing taken but output delivered: the compressor finished an earlier block and paused
    // again, so the same rest is fed next time.
    if (output.total() != before) {
        return KvdFeedResult::kPaused;
    }
    position_ = size_;
    return KvdFeedResult::kDone;
}

long kvdEndCounting(KvdWRQEncodePublic& compressor) {
    long r = compressor.endEncoder();
    while (r > 0) {
        r = compressor.endEncoder();
    }
    return r;
}

}  // namespace kvdlib
