/*
 * Reads bytes from a block vector that it shares with the storage that writes them. The reader has
 * only its own position; the amount of data is asked from the vector on each call, so bytes
 * written later become readable without reopening. Because the pointer is shared, the blocks
 * outlive the writer while a reader still holds them.
 */
#include "kel/src/framework/io/public/kel_memoryinputstorage.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_MemoryInputStorage* KEL_MemoryInputStorage::create(
    KEL_Manager& manager, const KEL_SharedPointer<KEL_MemoryBlockVector>& vector) {
    return KEL_ObjectCreator<KEL_MemoryInputStorage>::create(manager, vector);
}

bool KEL_MemoryInputStorage::initiate(const KEL_SharedPointer<KEL_MemoryBlockVector>& vector) {
    if (!vector) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MemoryInputStorage::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    vector_ = vector;
    position_ = 0;
    return true;
}

bool KEL_MemoryInputStorage::terminate() {
    vector_.release();
    return true;
}

int KEL_MemoryInputStorage::get() {
    if (!vector_ || position_ >= vector_->used()) {
        return -1;
    }
    const long long bs = vector_->block_size();
    // With blocks of 4, position 9 is byte 1 of block 2.
    const unsigned char byte =
        (*vector_)[static_cast<unsigned long long>(position_ / bs)][position_ % bs];
    ++position_;
    return byte;
}

long KEL_MemoryInputStorage::read(unsigned char* buffer, long n) {
    if (n <= 0 || !vector_) {
        return 0;
    }
    const long long used = vector_->used();
    // Comparing n with what is left avoids adding a large n to the position. With 10 bytes used
    // and position 7, asking for 20 stops at 10 and returns 3.
    long long stop = n > used - position_ ? used : position_ + n;
    if (stop <= position_) {
        return 0;
    }
    const long long bs = vector_->block_size();
    const long long start = position_;
    while (position_ < stop) {
        const long long offset = position_ % bs;
        long long piece = bs - offset;
        // A piece ends at the block border or at stop, whichever comes first, since neighbouring
        // blocks are not contiguous in memory.
        if (piece > stop - position_) {
            piece = stop - position_;
        }
        // With a null buffer the position still advances and the count is returned, but nothing is
        // copied.
        if (buffer != nullptr) {
            std::memcpy(buffer + (position_ - start),
                        (*vector_)[static_cast<unsigned long long>(position_ / bs)] + offset,
                        static_cast<size_t>(piece));
        }
        position_ += piece;
    }
    return static_cast<long>(stop - start);
}

long long KEL_MemoryInputStorage::move(long long delta) {
    if (delta == 0 || !vector_) {
        return 0;
    }
    return kel_clamped_move(position_, delta, vector_->used());
}

bool KEL_MemoryInputStorage::to_begin() {
    position_ = 0;
    return true;
}

bool KEL_MemoryInputStorage::to_end() {
    position_ = vector_ ? vector_->used() : 0;
    return true;
}

}  // namespace kel
