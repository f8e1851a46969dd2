/*
 * Writes bytes into a block vector, taking a new block whenever the position reaches the end of
 * the last one. The vector keeps the number of used bytes, and the storage keeps its position,
 * which moves are clamped to that number. Readers made by create_input() share the same vector, so
 * they see later writes and can outlive this storage.
 */
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_MemoryOutputStorage* KEL_MemoryOutputStorage::create(KEL_Manager& manager,
                                                         long long block_size) {
    return KEL_ObjectCreator<KEL_MemoryOutputStorage>::create(manager, block_size);
}

bool KEL_MemoryOutputStorage::initiate(long long block_size) {
    if (block_size < 1) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MemoryOutputStorage::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    vector_ = KEL_SharedPointer<KEL_MemoryBlockVector>(
        KEL_MemoryBlockVector::create(manager(), block_size));
    position_ = 0;
    // An empty pointer here means that the vector could not be created; the reason is reported as
    // an I/O error, unlike the bad block size above.
    if (!vector_) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_MemoryOutputStorage::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    return true;
}

bool KEL_MemoryOutputStorage::terminate() {
    vector_.release();
    return true;
}

// Needs a vector. The position is at most the used size, so the index is at most one past the last
// block, and a single new block is enough. With blocks of 4 and two of them, position 8 gives
// index 2 and appends the third. Null means that no block could be added.
unsigned char* KEL_MemoryOutputStorage::block_at_position() {
    const long long bs = vector_->block_size();
    const auto index = static_cast<unsigned long long>(position_ / bs);
    if (index < vector_->size()) {
        return (*vector_)[index];
    }
    return vector_->new_block();
}

int KEL_MemoryOutputStorage::put(unsigned char byte) {
    if (!vector_) {
        return -1;
    }
    unsigned char* block = block_at_position();
    if (block == nullptr) {
        return -1;
    }
    block[position_ % vector_->block_size()] = byte;
    ++position_;
    // Raised after the byte is stored, so that a reader is not offered a byte that was not written
    // yet.
    vector_->raise_used(position_);
    return byte;
}

long KEL_MemoryOutputStorage::write(const unsigned char* buffer, long n) {
    if (n <= 0 || !vector_) {
        return 0;
    }
    const long long bs = vector_->block_size();
    long long done = 0;
    while (done < n) {
        unsigned char* block = block_at_position();
        // Pieces already written stay in place and are counted, so the caller sees a short count.
        if (block == nullptr) {
            break;
        }
        const long long offset = position_ % bs;
        long long piece = bs - offset;
        if (piece > n - done) {
            piece = n - done;
        }
        // A null buffer writes zeros instead of failing.
        if (buffer != nullptr) {
            std::memcpy(block + offset, buffer + done, static_cast<size_t>(piece));
        } else {
            std::memset(block + offset, 0, static_cast<size_t>(piece));
        }
        position_ += piece;
        done += piece;
        vector_->raise_used(position_);
    }
    return static_cast<long>(done);
}

long KEL_MemoryOutputStorage::skip(long n) {
    if (n <= 0 || !vector_) {
        return 0;
    }
    // The move passes over existing bytes without changing them and stops at the used size; the
    // rest is appended as zeros. At position 8 of 10, skip(5) moves 2 and appends 3.
    long long passed = move(n);
    while (passed < n) {
        if (put(0) < 0) {
            break;
        }
        ++passed;
    }
    return static_cast<long>(passed);
}

KEL_InputStorage* KEL_MemoryOutputStorage::create_input() {
    return KEL_MemoryInputStorage::create(manager(), vector_);
}

long long KEL_MemoryOutputStorage::move(long long delta) {
    if (delta == 0 || !vector_) {
        return 0;
    }
    return kel_clamped_move(position_, delta, vector_->used());
}

bool KEL_MemoryOutputStorage::to_begin() {
    position_ = 0;
    return true;
}

bool KEL_MemoryOutputStorage::to_end() {
    position_ = vector_ ? vector_->used() : 0;
    return true;
}

}  // namespace kel
