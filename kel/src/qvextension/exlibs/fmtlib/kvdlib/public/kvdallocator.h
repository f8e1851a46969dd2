#pragma once

namespace kvdlib {

// Every block of the KVD writer comes from the allocator its caller hands in; the library never
// calls the system allocator itself.
class KvdAllocator {
public:
    virtual ~KvdAllocator() = default;
    virtual void* alloc(unsigned long size) = 0;
    virtual void free(void* p) = 0;
    // alloc, then zeroes a non-empty block that exists.
    virtual void* calloc(unsigned long size);

    void clear(void* p, unsigned long size) const;
};

void* kvdlib_alloc(KvdAllocator& allocator, unsigned long size);
void* kvdlib_calloc(KvdAllocator& allocator, unsigned long size);
void kvdlib_free(KvdAllocator& allocator, void* p);

}  // namespace kvdlib
