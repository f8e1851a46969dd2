#pragma once

// Memory of the structure library: every block comes from an allocator that its user supplies.
class QVTIFF_Allocator {
public:
    QVTIFF_Allocator() = default;
    virtual ~QVTIFF_Allocator() = default;
    QVTIFF_Allocator(const QVTIFF_Allocator&) = delete;
    QVTIFF_Allocator& operator=(const QVTIFF_Allocator&) = delete;

    // Null when the block cannot be had.
    virtual void* alloc(unsigned long size) = 0;
    virtual void free(void* block) = 0;
    // alloc, then zero-filled.
    virtual void* calloc(unsigned long size);

    void clear(void* block, unsigned long size) const;
};

// Global heap; exhaustion is a null, never an exception.
class QVTIFF_DefaultAllocator : public QVTIFF_Allocator {
public:
    void* alloc(unsigned long size) override;
    void free(void* block) override;
};

// The library's only ways to memory: an exception thrown by a user's allocator becomes null.
void* QVTIFF_Alloc(QVTIFF_Allocator* allocator, unsigned long size);
void* QVTIFF_Calloc(QVTIFF_Allocator* allocator, unsigned long size);
void QVTIFF_Free(QVTIFF_Allocator* allocator, void* block);
