#include "FWKImageProcess/MRVSIPByteQueue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void MRVSIPByteQueue::copyOut(std::uint64_t from, std::uint8_t* out, std::uint64_t length) const {
    const std::uint64_t first = std::min(length, capacity_ - from);
    std::memcpy(out, ring_.get() + from, first);
    std::memcpy(out + first, ring_.get(), length - first);
}

MRVSIPByteQueue MRVSIPByteQueue::unbounded(std::uint64_t start, std::uint64_t rowBytes) {
    MRVSIPByteQueue queue(start, rowBytes);
    queue.doubling_ = true;
    return queue;
}

namespace {

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace

std::uint64_t MRVSIPByteQueue::roundedToRows(std::uint64_t bytes) const {
    const std::uint64_t over = bytes % rowBytes_;
    if (over == 0 || bytes > UINT64_MAX - (rowBytes_ - over)) return bytes;
    return bytes + (rowBytes_ - over);
}

std::uint64_t MRVSIPByteQueue::passedStart() const {
    return (head_ + capacity_ - passed_) % capacity_;
}

// Pushes come while fewer than the bound are queued, so bound plus this push (plus the room for
// passed bytes) is all the ring will need until a larger push comes or the taker of passed bytes
// lags: one allocation for the page in the usual case. A queue that doubles takes all of the
// largest kept ring within its ceiling, so that it starts where the last page's queue ended.
// The passed and queued bytes move to the new ring; lent bytes keep their old ring alive until
// they are given back.
bool MRVSIPByteQueue::grow(std::uint64_t needed, std::uint64_t length) {
    if (doubling_) {
        const std::uint64_t doubled = capacity_ > UINT64_MAX / 2 ? needed : 2 * capacity_;
        needed = std::max(needed, std::min(std::max(doubled, bound_), ceiling_));
    } else {
        needed = std::max(needed, saturatingSum(saturatingSum(bound_, length), passedRoom_));
        // A taker that lags further than the room: the ring doubles, so that it grows only a
        // few times however far the taker falls behind, and keeps that size for the next page.
        if (passed_ + lent_ != 0) needed = std::max(needed, saturatingSum(capacity_, capacity_));
    }
    needed = roundedToRows(needed);
    MRVSIPRing bigger = doubling_ ? MRVSIPRing::largestOf(needed, std::max(needed, ceiling_))
                                  : MRVSIPRing::of(needed);
    if (!bigger) return false;
    const std::uint64_t held = passed_ + size_;
    if (held != 0) copyOut(passedStart(), bigger.get(), held);
    if (lent_ != 0) retired_ = std::move(ring_);
    // A queue that doubles or passes rows uses all of a larger kept ring: it may need it later.
    const bool wholeRing = doubling_ || passedRoom_ != 0;
    capacity_ = wholeRing ? std::max(needed, bigger.size() - bigger.size() % rowBytes_) : needed;
    ring_ = std::move(bigger);
    head_ = passed_;
    lent_ = 0;
    return true;
}

bool MRVSIPByteQueue::append(const std::uint8_t* data, std::uint64_t length) {
    if (!reserve(length)) return false;
    fillReserved(data);
    commitReserved();
    return true;
}

bool MRVSIPByteQueue::reserve(std::uint64_t length) {
    reserved_ = 0;
    if (length == 0) return true;
    if (length > capacity_ - size_ - lent_ - passed_ && !grow(passed_ + size_ + length, length)) {
        return false;
    }
    reserved_ = length;
    reservedAt_ = (head_ + size_) % capacity_;
    return true;
}

void MRVSIPByteQueue::fillReserved(const std::uint8_t* data) const {
    if (reserved_ == 0) return;
    // Only the reserved room is touched: takes may move the head meanwhile.
    const std::uint64_t first = std::min(reserved_, capacity_ - reservedAt_);
    std::memcpy(ring_.get() + reservedAt_, data, first);
    std::memcpy(ring_.get(), data + first, reserved_ - first);
}

std::uint8_t* MRVSIPByteQueue::reservedRoom() const {
    if (reserved_ == 0 || reservedAt_ + reserved_ > capacity_) return nullptr;
    return ring_.get() + reservedAt_;
}

void MRVSIPByteQueue::giveBack() {
    lent_ = 0;
    retired_ = MRVSIPRing();
}

// Lends length bytes from `from` on, as the part up to the ring's end and the part after it.
void MRVSIPByteQueue::lend(std::uint64_t from, std::uint64_t length,
                           std::span<const std::uint8_t>& first,
                           std::span<const std::uint8_t>& second) {
    const std::uint64_t firstLength = std::min(length, capacity_ - from);
    first = {ring_.get() + from, firstLength};
    second = {ring_.get(), length - firstLength};
    lent_ = length;
}

void MRVSIPByteQueue::takeAll(std::span<const std::uint8_t>& first,
                              std::span<const std::uint8_t>& second) {
    giveBack();
    first = {};
    second = {};
    if (size_ == 0) return;
    lend(head_, size_, first, second);
    head_ = (head_ + size_) % capacity_;
    size_ = 0;
}

void MRVSIPByteQueue::commitReserved(std::uint64_t length) {
    size_ += std::min(length, reserved_);
    reserved_ = 0;
}

const std::uint8_t* MRVSIPByteQueue::take(std::uint8_t* scratch, std::uint64_t length) {
    giveBack();
    length = std::min(length, size_);
    if (length == 0) return nullptr;
    const std::uint8_t* front = ring_.get() + head_;
    if (head_ + length <= capacity_) {
        lent_ = length;
    } else {
        copyOut(head_, scratch, length);
        front = scratch;
    }
    head_ = (head_ + length) % capacity_;
    size_ -= length;
    return front;
}

const std::uint8_t* MRVSIPByteQueue::pass(std::uint64_t length) {
    length = std::min(length, size_);
    if (length == 0) return nullptr;
    const std::uint8_t* front = ring_.get() + head_;
    passed_ += length;
    head_ = (head_ + length) % capacity_;
    size_ -= length;
    return front;
}

void MRVSIPByteQueue::takePassed(std::span<const std::uint8_t>& first,
                                 std::span<const std::uint8_t>& second) {
    giveBack();
    first = {};
    second = {};
    if (passed_ == 0) return;
    lend(passedStart(), passed_, first, second);
    passed_ = 0;
}
