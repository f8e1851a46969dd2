/*
 * Writes bytes into a fixed array owned by the caller, keeping the capacity, the current position
 * and the written size apart. put(), write() and skip() advance the position and then call
 * raise_size(), while move(), move_from_end() and to_end() work against the size and not the
 * capacity. terminate() drops the pointer without freeing the array, and an input from
 * create_input() reads that same memory.
 */
#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_ByteArrayOutputStorage* KEL_ByteArrayOutputStorage::create(KEL_Manager& manager,
                                                               unsigned char* data,
                                                               long long capacity) {
    return KEL_ObjectCreator<KEL_ByteArrayOutputStorage>::create(manager, data, capacity);
}

KEL_ByteArrayOutputStorage* KEL_ByteArrayOutputStorage::create(KEL_Manager& manager,
                                                               unsigned char* begin,
                                                               unsigned char* end) {
    return KEL_ObjectCreator<KEL_ByteArrayOutputStorage>::create(manager, begin, end);
}

bool KEL_ByteArrayOutputStorage::initiate(unsigned char* data, long long capacity) {
    if (data == nullptr || capacity <= 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ByteArrayOutputStorage::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    data_ = data;
    capacity_ = capacity;
    position_ = 0;
    size_ = 0;
    return true;
}

bool KEL_ByteArrayOutputStorage::initiate(unsigned char* begin, unsigned char* end) {
    if (begin == nullptr || end == nullptr || end <= begin) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ByteArrayOutputStorage::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    return initiate(begin, static_cast<long long>(end - begin));
}

bool KEL_ByteArrayOutputStorage::terminate() {
    data_ = nullptr;
    capacity_ = 0;
    position_ = 0;
    return true;
}

int KEL_ByteArrayOutputStorage::put(unsigned char byte) {
    if (data_ == nullptr || position_ >= capacity_) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_ByteArrayOutputStorage::put()", __FILE__,
                         __LINE__);
        return -1;
    }
    // After a move back, this overwrites an earlier byte in place.
    data_[position_++] = byte;
    raise_size();
    return byte;
}

long KEL_ByteArrayOutputStorage::write(const unsigned char* buffer, long n) {
    if (n <= 0) {
        return 0;
    }
    // A terminated storage counts as having no room, so it shares the error path with a full one.
    // A partial write is no error here: four bytes offered to a three-byte array store three and
    // return 3, so callers must compare the result with n.
    const long long count = data_ == nullptr ? 0 : limit_size(n);
    if (count <= 0) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_ByteArrayOutputStorage::write()", __FILE__,
                         __LINE__);
        return 0;
    }
    // Without a buffer the array keeps its old bytes, but the position and size still advance.
    if (buffer != nullptr) {
        std::memcpy(data_ + position_, buffer, static_cast<size_t>(count));
    }
    position_ += count;
    raise_size();
    return static_cast<long>(count);
}

long KEL_ByteArrayOutputStorage::skip(long n) {
    if (n <= 0 || data_ == nullptr) {
        return 0;
    }
    const long long count = limit_size(n);
    position_ += count;
    // Skipped bytes count as written, although they hold whatever the array held before.
    raise_size();
    return static_cast<long>(count);
}

KEL_InputStorage* KEL_ByteArrayOutputStorage::create_input() {
    // The reader gets the full capacity, so its size does not tell how many bytes were written.
    // After terminate() the null pointer makes its initiate() refuse.
    return KEL_ByteArrayInputStorage::create(manager(), data_, capacity_);
}

long long KEL_ByteArrayOutputStorage::move(long long delta) {
    return kel_clamped_move(position_, delta, size_);
}

bool KEL_ByteArrayOutputStorage::move_from_end(long long offset) {
    if (offset > 0) {
        offset = 0;
    }
    // Counted from the written size: with 10 bytes written into an array of 100, -1 gives 9.
    position_ = offset < -size_ ? 0 : size_ + offset;
    return true;
}

bool KEL_ByteArrayOutputStorage::to_begin() {
    position_ = 0;
    return true;
}

bool KEL_ByteArrayOutputStorage::to_end() {
    position_ = size_;
    return true;
}

}  // namespace kel
