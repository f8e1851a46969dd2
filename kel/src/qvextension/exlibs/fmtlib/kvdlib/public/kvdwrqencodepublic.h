#pragma once

#include <cstdint>

namespace kvdlib {

class KvdAllocator;
class KvdWRQEncPrivateOrg;

// Output sink of the compressor: answers the bytes it took (all of them are expected) or a
// negative error.
using KvdWRQCallback = long (*)(void* context, const void* data, unsigned long size);

// The bulk-data compressor: a headerless -lh4- stream (LZSS over a 4096-byte window, static
// Huffman blocks). Callers run each stream twice, without a callback to learn its size and
// checksum, then with one; with a callback it pauses after every delivered 1024-byte block.
class KvdWRQEncodePublic {
public:
    explicit KvdWRQEncodePublic(KvdAllocator& allocator) : allocator_(allocator) {}
    ~KvdWRQEncodePublic();
    KvdWRQEncodePublic(const KvdWRQEncodePublic&) = delete;
    KvdWRQEncodePublic& operator=(const KvdWRQEncodePublic&) = delete;

    int initialize();
    int terminate();
    int startEncoder(KvdWRQCallback callback, void* context);
    // 0 when every byte was taken (or when a resumed pause paused again and nothing was taken),
    // else the bytes taken before a pause; -1 on a finished stream or without a worker.
    long encodeBuffer(const void* data, unsigned long size);
    // Above 0 while paused (call again), 0 when finished, or the sink's negative result.
    long endEncoder();
    std::int64_t getCount() const;
    std::uint64_t getCheckSum() const;

private:
    KvdWRQEncPrivateOrg* worker_ = nullptr;
    KvdAllocator& allocator_;
};

}  // namespace kvdlib
