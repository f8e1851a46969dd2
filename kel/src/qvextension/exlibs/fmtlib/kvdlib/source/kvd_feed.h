#pragma once

#include <cstdint>

namespace kvdlib {

class KvdBuffer;
class KvdWRQEncodePublic;

// Compressor sink that puts the delivered bytes into the KvdBuffer given as context.
long kvdBufferSink(void* context, const void* data, unsigned long size);

enum class KvdFeedResult { kDone, kPaused, kError };

// One piece on its way into a compressor whose output goes to a buffer. The compressor pauses
// after every delivered block; the piece then resumes at the next call, from where it stopped.
class KvdPieceFeeder {
public:
    void start(const void* data, long size) {
        data_ = static_cast<const std::uint8_t*>(data);
        size_ = size;
        position_ = 0;
    }
    KvdFeedResult feed(KvdWRQEncodePublic& compressor, const KvdBuffer& output);
    bool pending() const { return data_ != nullptr && position_ < size_; }

private:
    const std::uint8_t* data_ = nullptr;
    long size_ = 0;
    long position_ = 0;
};

// Ends a counting stream (no output): repeats endEncoder while it asks to.
long kvdEndCounting(KvdWRQEncodePublic& compressor);

}  // namespace kvdlib
