#pragma once

#include <cstdint>

namespace kvdlib {

class KvdAllocator;
class KvdDisk;
class KvdSigInfo;

// The writer's output ring. Writers put at most the free space; getData empties it in one or
// two hand-outs. The running total is the file offset of the next byte.
class KvdBuffer {
public:
    explicit KvdBuffer(KvdAllocator& allocator) : allocator_(allocator) {}
    ~KvdBuffer();
    KvdBuffer(const KvdBuffer&) = delete;
    KvdBuffer& operator=(const KvdBuffer&) = delete;

    int initialize(int n);
    void clear();
    void terminate();

    long putBytes(const void* p, long n);
    long putBytesWithoutHashing(const void* p, long n);
    long putBytesToHashSlot(int slot, const void* p, long n);
    // Slot -1 puts with hashing, a slot below -1 without, others feed only that hash slot.
    long putBytesLocal(const void* p, long n, int slot);
    long read(KvdDisk& disk);
    long getData(void*& out);

    std::int64_t capacity() const { return capacity_; }
    std::int64_t count() const { return count_; }
    std::int64_t total() const { return total_; }

private:
    friend struct KvdBufferProbe;  // tests place the ring's read position

    long store(const void* p, long n);
    void release();

    std::uint8_t* ring_ = nullptr;
    std::int64_t capacity_ = 0;
    std::int64_t count_ = 0;
    std::int64_t readPos_ = 0;
    std::int64_t writePos_ = 0;
    std::int64_t total_ = 0;
    std::uint8_t* scratch_ = nullptr;  // enciphered bytes on the security road
    KvdSigInfo* sigInfo_ = nullptr;    // set by the signature layer while a signature is active
    KvdAllocator& allocator_;
};

}  // namespace kvdlib
