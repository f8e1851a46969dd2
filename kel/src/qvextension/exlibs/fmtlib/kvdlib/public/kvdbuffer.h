#pragma once

#include <cstdint>

namespace kvdlib {

class KvdAllocator;
class KvdDisk;
class KvdSecuInfo;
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

    // The security road: bytes are hashed with the body digest and enciphered on their way in,
    // keeping room for the cipher's carry-over; results are the plain bytes taken, or the
    // security layer's negative result. Without active security they behave as the plain
    // forms.
    long putBytesWithSecurity(const void* p, long n, KvdSecuInfo* security);
    long readWithSecurity(KvdDisk& disk, KvdSecuInfo* security);
    // As read, with the bytes also fed to the trailer MAC.
    long readWithMAC(KvdDisk& disk, KvdSecuInfo* security);
    // The cipher's final block; 0 without active security.
    long flushWithSecurity(KvdSecuInfo* security);

    // The hashing hook: fed every byte put while its signature is active (null: none).
    void setSigInfo(KvdSigInfo* sigInfo) { sigInfo_ = sigInfo; }

    std::int64_t capacity() const { return capacity_; }
    std::int64_t count() const { return count_; }
    std::int64_t total() const { return total_; }

private:
    friend struct KvdBufferProbe;  // tests place the ring's read position

    long store(const void* p, long n, bool hashed);
    long readInto(KvdDisk& disk, KvdSecuInfo* mac);
    long encipherAndStore(const void* p, long n, KvdSecuInfo& security);
    long cipherRoom() const;
    bool signatureActive() const;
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
