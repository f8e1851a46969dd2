#include "FWKImageProcess/MRVSIPInputQueue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

void MRVSIPInputQueue::copyOut(std::uint64_t from, std::uint8_t* out, std::uint64_t length) const {
    const std::uint64_t first = std::min(length, capacity_ - from);
    std::memcpy(out, ring_.get() + from, first);
    std::memcpy(out + first, ring_.get(), length - first);
}

// Pushes come while fewer than the bound are queued, so bound plus this push is all the ring
// will need until a larger push comes: one allocation for the page in the usual case.
bool MRVSIPInputQueue::grow(std::uint64_t needed, std::uint64_t length) {
    const std::uint64_t ceiling = bound_ > UINT64_MAX - length ? needed : bound_ + length;
    needed = std::max(needed, ceiling);
    std::unique_ptr<std::uint8_t[]> bigger(new (std::nothrow) std::uint8_t[needed]);
    if (!bigger) return false;
    if (size_ != 0) copyOut(head_, bigger.get(), size_);
    ring_ = std::move(bigger);
    capacity_ = needed;
    head_ = 0;
    return true;
}

bool MRVSIPInputQueue::append(const std::uint8_t* data, std::uint64_t length) {
    if (length == 0) return true;
    if (length > capacity_ - size_ && !grow(size_ + length, length)) return false;
    const std::uint64_t tail = (head_ + size_) % capacity_;
    const std::uint64_t first = std::min(length, capacity_ - tail);
    std::memcpy(ring_.get() + tail, data, first);
    std::memcpy(ring_.get(), data + first, length - first);
    size_ += length;
    return true;
}

void MRVSIPInputQueue::take(std::uint8_t* out, std::uint64_t length) {
    length = std::min(length, size_);
    if (length == 0) return;
    copyOut(head_, out, length);
    head_ = (head_ + length) % capacity_;
    size_ -= length;
}
