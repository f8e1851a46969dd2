#pragma once

#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// Equal blocks of the manager's memory holding one growing byte sequence. Blocks are only
// appended, so bytes never move. Byte p lies in block p / block size at p % block size.
class KEL_MemoryBlockVector : public KEL_Vector<unsigned char*> {
public:
    KEL_MemoryBlockVector(KEL_Manager& manager, long long block_size);
    ~KEL_MemoryBlockVector() override;

    // With initial data (not null) the first block is made and block size bytes are copied
    // into it. Null when the block size is below 1 or memory is short.
    static KEL_MemoryBlockVector* create(KEL_Manager& manager, long long block_size,
                                         const unsigned char* initial_data = nullptr);

    // Appends one block; null when the maximum would be passed or memory is short.
    unsigned char* new_block();

    long long max_size() const { return max_bytes_; }
    long long block_size() const { return block_size_; }
    long long used() const { return used_; }
    void raise_used(long long position) {
        if (position > used_) {
            used_ = position;
        }
    }

private:
    long long block_size_;
    long long used_ = 0;
    long long max_bytes_;
};

}  // namespace kel
