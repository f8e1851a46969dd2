/*
 * Serves bytes from a caller's array as a movable input storage. One of the two initiate() forms
 * records the pointer and length without copying, and get(), read() and the moves then share a
 * single position counted from the start of the array. terminate() forgets the array without
 * freeing it, so the caller keeps ownership and must keep the bytes alive while they are read.
 */
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_ByteArrayInputStorage* KEL_ByteArrayInputStorage::create(KEL_Manager& manager,
                                                             const unsigned char* data,
                                                             long long size) {
    return KEL_ObjectCreator<KEL_ByteArrayInputStorage>::create(manager, data, size);
}

KEL_ByteArrayInputStorage* KEL_ByteArrayInputStorage::create(KEL_Manager& manager,
                                                             const unsigned char* begin,
                                                             const unsigned char* end) {
    return KEL_ObjectCreator<KEL_ByteArrayInputStorage>::create(manager, begin, end);
}

bool KEL_ByteArrayInputStorage::initiate(const unsigned char* data, long long size) {
    if (data == nullptr || size <= 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ByteArrayInputStorage::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    data_ = data;
    size_ = size;
    position_ = 0;
    return true;
}

bool KEL_ByteArrayInputStorage::initiate(const unsigned char* begin, const unsigned char* end) {
    if (begin == nullptr || end == nullptr || end <= begin) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ByteArrayInputStorage::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // The end pointer is exclusive, so begin == end is an empty range and was refused above.
    return initiate(begin, static_cast<long long>(end - begin));
}

bool KEL_ByteArrayInputStorage::terminate() {
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
    return true;
}

int KEL_ByteArrayInputStorage::get() {
    if (data_ == nullptr || position_ >= size_) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_ByteArrayInputStorage::get()", __FILE__,
                         __LINE__);
        return -1;
    }
    // The byte is widened from unsigned char, so 0xFF comes back as 255 and cannot be mistaken for
    // the -1 of a failure.
    return data_[position_++];
}

long KEL_ByteArrayInputStorage::read(unsigned char* buffer, long n) {
    // Unlike get(), a read from a terminated storage returns 0 and reports no error.
    if (n <= 0 || data_ == nullptr) {
        return 0;
    }
    const long long count = limit_size(n);
    if (count <= 0) {
        return 0;
    }
    // A null buffer still advances the position, which makes read(nullptr, n) a skip.
    if (buffer != nullptr) {
        std::memcpy(buffer, data_ + position_, static_cast<size_t>(count));
    }
    position_ += count;
    return static_cast<long>(count);
}

long long KEL_ByteArrayInputStorage::move(long long delta) {
    return kel_clamped_move(position_, delta, size_);
}

bool KEL_ByteArrayInputStorage::move_from_begin(long long offset) {
    if (offset < 0) {
        return false;
    }
    // An offset past the end lands on the end: with 100 bytes, 250 gives 100.
    position_ = offset < size_ ? offset : size_;
    return true;
}

bool KEL_ByteArrayInputStorage::move_from_end(long long offset) {
    if (offset > 0) {
        offset = 0;
    }
    // The offset is zero or negative by now. With 100 bytes, -1 gives 99 and -150 gives 0.
    position_ = offset < -size_ ? 0 : size_ + offset;
    return true;
}

bool KEL_ByteArrayInputStorage::to_begin() {
    position_ = 0;
    return true;
}

bool KEL_ByteArrayInputStorage::to_end() {
    position_ = size_;
    return true;
}

}  // namespace kel
