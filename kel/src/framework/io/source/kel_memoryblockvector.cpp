/*
 * Holds the bytes of memory storages as a growing vector of equally sized blocks. The vector owns
 * the blocks and frees them in its destructor, while the writers decide when to add one through
 * new_block(). Blocks are not moved when the vector grows; only the array of pointers is.
 */
#include "kel/src/framework/io/public/kel_memoryblockvector.h"

#include <cstring>

namespace kel {

namespace {

// The largest multiple of block_size allowed. For sizes 1 to 3 the block limit decides, from 4 on
// the division does.
long long max_bytes_for(long long block_size) {
    constexpr long long max_total = 0x7FFFFFFFFFFFFFFFLL;
    constexpr long long max_blocks = 0x1FFFFFFFFFFFFFFFLL;
    const long long blocks = max_total / block_size;
    return block_size * (blocks < max_blocks ? blocks : max_blocks);
}

}  // namespace

KEL_MemoryBlockVector::KEL_MemoryBlockVector(KEL_Manager& manager, long long block_size)
    : KEL_Vector<unsigned char*>(manager),
      block_size_(block_size),
      max_bytes_(max_bytes_for(block_size)) {}

KEL_MemoryBlockVector::~KEL_MemoryBlockVector() {
    for (unsigned char* block : *this) {
        manager().deallocate(block);
    }
}

KEL_MemoryBlockVector* KEL_MemoryBlockVector::create(KEL_Manager& manager, long long block_size,
                                                     const unsigned char* initial_data) {
    // Checked before construction, because the constructor divides by block_size.
    if (block_size < 1) {
        return nullptr;
    }
    KEL_MemoryBlockVector* vector = kel_construct<KEL_MemoryBlockVector>(manager, block_size);
    if (vector == nullptr || initial_data == nullptr) {
        return vector;
    }
    unsigned char* block = vector->new_block();
    if (block == nullptr) {
        vector->destroy();
        return nullptr;
    }
    // Reads a full block_size bytes from initial_data, so the caller must supply that many.
    std::memcpy(block, initial_data, static_cast<size_t>(block_size));
    vector->used_ = block_size;
    return vector;
}

unsigned char* KEL_MemoryBlockVector::new_block() {
    // Subtracting on the right keeps the comparison from overflowing near the limit.
    if (static_cast<long long>(size()) * block_size_ > max_bytes_ - block_size_) {
        return nullptr;
    }
    auto* block =
        static_cast<unsigned char*>(manager().allocate(static_cast<unsigned long>(block_size_)));
    if (block == nullptr) {
        return nullptr;
    }
    if (!push_back(block)) {
        // The destructor frees only blocks that are in the vector, and this one did not get in.
        manager().deallocate(block);
        return nullptr;
    }
    return block;
}

}  // namespace kel
