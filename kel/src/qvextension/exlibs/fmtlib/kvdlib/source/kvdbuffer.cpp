#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"

namespace kvdlib {

KvdBuffer::~KvdBuffer() { terminate(); }

void KvdBuffer::release() {
    if (ring_ != nullptr) {
        kvdlib_free(allocator_, ring_);
        ring_ = nullptr;
    }
    if (scratch_ != nullptr) {
        kvdlib_free(allocator_, scratch_);
        scratch_ = nullptr;
    }
    capacity_ = 0;
}

int KvdBuffer::initialize(int n) {
    release();
    count_ = readPos_ = writePos_ = total_ = 0;
    if (n < 0) {
        return -1;
    }
    ring_ = static_cast<std::uint8_t*>(kvdlib_alloc(allocator_, static_cast<unsigned long>(n)));
    scratch_ =
        static_cast<std::uint8_t*>(kvdlib_alloc(allocator_, static_cast<unsigned long>(n) + 16));
    if (ring_ == nullptr || scratch_ == nullptr) {
        release();
        return -1;
    }
    capacity_ = n;
    return 0;
}

void KvdBuffer::clear() { count_ = readPos_ = writePos_ = 0; }

void KvdBuffer::terminate() { release(); }

long KvdBuffer::store(const void* p, long n) {
    if (p == nullptr || n < 0) {
        return -1;
    }
    const std::int64_t free = capacity_ - count_;
    const long m = n < free ? n : static_cast<long>(free);
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    const long first = m < capacity_ - writePos_ ? m : static_cast<long>(capacity_ - writePos_);
    std::memcpy(ring_ + writePos_, bytes, static_cast<std::size_t>(first));
    std::memcpy(ring_, bytes + first, static_cast<std::size_t>(m - first));
    count_ += m;
    total_ += m;
    writePos_ = capacity_ != 0 ? (writePos_ + m) % capacity_ : 0;
    return m;
}

// Without an active signature the hashing hook takes nothing.
long KvdBuffer::putBytes(const void* p, long n) { return store(p, n); }

long KvdBuffer::putBytesWithoutHashing(const void* p, long n) { return store(p, n); }

long KvdBuffer::putBytesToHashSlot(int /*slot*/, const void* /*p*/, long n) { return n; }

long KvdBuffer::putBytesLocal(const void* p, long n, int slot) {
    if (slot == -1) {
        return putBytes(p, n);
    }
    if (slot < -1) {
        return putBytesWithoutHashing(p, n);
    }
    return putBytesToHashSlot(slot, p, n);
}

long KvdBuffer::read(KvdDisk& disk) {
    std::int64_t room = capacity_ - writePos_;
    if (capacity_ - count_ < room) {
        room = capacity_ - count_;
    }
    const long got = disk.read(ring_ + writePos_, static_cast<long>(room), -1);
    if (got <= 0) {
        return got;
    }
    count_ += got;
    total_ += got;
    writePos_ = (writePos_ + got) % capacity_;
    return got;
}

long KvdBuffer::getData(void*& out) {
    out = ring_ + readPos_;
    if (readPos_ + count_ > capacity_) {
        const long n = static_cast<long>(capacity_ - readPos_);
        readPos_ = 0;
        count_ -= n;
        return n;
    }
    const long n = static_cast<long>(count_);
    count_ = readPos_ = writePos_ = 0;
    return n;
}

}  // namespace kvdlib
