/*
 * Gives access by line number to a run-length stream. The first begin() or end() parses the stream
 * up to the last line into one flat array, runs_, while line_starts_ records where each line
 * begins; later calls only look up. Iterators point straight into runs_ and copy nothing, so they
 * are usable only while this buffer lives.
 */
#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

namespace {

const char* const regist_name = "KEL_QVRLEBuffer::regist_runarray()";

}  // namespace

KEL_QVRLEBuffer* KEL_QVRLEBuffer::create(KEL_Manager& manager, KEL_SrcBuffer* src,
                                         const KEL_Header* descriptor) {
    return KEL_ObjectCreator<KEL_QVRLEBuffer>::create(manager, src, descriptor);
}

bool KEL_QVRLEBuffer::initiate(KEL_SrcBuffer* source, const KEL_Header* descriptor) {
    if (!KEL_QVRLEBufferBase::initiate(source, descriptor)) {
        return false;
    }
    height_ = descriptor->height;
    return true;
}

bool KEL_QVRLEBuffer::terminate() { return KEL_QVRLEBufferBase::terminate(); }

KEL_QVRLEBuffer::LineIterator KEL_QVRLEBuffer::begin(std::uint64_t n) {
    // After a failed parse the caller gets an empty iterator and finds the reason in the manager's
    // status.
    if (!registered_ && !regist_runarray()) {
        return LineIterator(manager());
    }
    const std::uint64_t first = line_starts_[n];
    return LineIterator(manager(), runs_.data() + first, line_starts_[n + 1] - first, 0);
}

KEL_QVRLEBuffer::LineIterator KEL_QVRLEBuffer::end(std::uint64_t n) {
    LineIterator it = begin(n);
    it.to_end();
    return it;
}

bool KEL_QVRLEBuffer::fail_data() {
    manager().status(KEL_ERROR_INVALID_DATA, regist_name, __FILE__, __LINE__);
    return false;
}

// Runs must lie in [0, width] (the width itself is accepted) and start after the end of the
// line's previous run, so that no later step sees overlapping or unordered runs.
bool KEL_QVRLEBuffer::parse_block(unsigned long bytes, std::uint32_t width,
                                  std::uint64_t& next_free) {
    // Stops once the last line is closed, so pairs behind it in the same block are not checked.
    for (unsigned long at = 0; at < bytes && line_starts_.size() <= height_; at += 8) {
        std::uint32_t pair[2];
        std::memcpy(pair, block_memory + at, 8);
        // The first word alone marks the end of a line. The current run count is both this line's
        // end and the next line's start.
        if (pair[0] == 0xFFFFFFFFu) {
            if (!line_starts_.push_back(runs_.size())) {
                return false;
            }
            next_free = 0;
            continue;
        }
        // After (1, 2) next_free is 3: (3, 4) passes, while (2, 5) is refused.
        if (pair[0] > width || pair[1] > width || pair[0] > pair[1] || pair[0] < next_free) {
            return fail_data();
        }
        if (!runs_.push_back(Pair(pair[0], pair[1]))) {
            return false;
        }
        // Added in 64 bits, because an end of 0xFFFFFFFF would wrap to 0 in 32 bits and let any
        // start through.
        next_free = std::uint64_t{pair[1]} + 1;
    }
    return true;
}

bool KEL_QVRLEBuffer::regist_runarray() {
    // Whole pairs only: a block size of 4 mod 8 could never be parsed.
    const unsigned long block = (src->block_bytes() + 7) & ~7UL;
    if (!src->block_bytes(block)) {
        return false;
    }
    if (block_memory == nullptr) {
        block_memory = static_cast<unsigned char*>(manager().allocate(block));
        if (block_memory == nullptr) {
            return false;
        }
    }
    runs_.clear();
    line_starts_.clear();
    if (!line_starts_.reserve(height_ + 1) || !line_starts_.push_back(0)) {
        return false;
    }
    const auto width = static_cast<std::uint32_t>(header->width);
    // Kept outside the loop so that the order check carries on when a line crosses a block
    // boundary.
    std::uint64_t next_free = 0;
    while (line_starts_.size() <= height_) {
        unsigned long bytes = 0;
        if (!src->get(block_memory, &bytes) || bytes % 8 != 0) {
            return fail_data();
        }
        if (!src->release()) {
            return false;
        }
        if (!parse_block(bytes, width, next_free)) {
            return false;
        }
    }
    release_holder();
    registered_ = true;
    return true;
}

}  // namespace kel
