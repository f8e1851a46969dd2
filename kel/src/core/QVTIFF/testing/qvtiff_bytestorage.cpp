/*
 * Implements in-memory storages for tests, one reading a fixed byte span and one writing a growing
 * vector. Both clamp seeks to the range from 0 to the current size, and the other calls rely on
 * the position staying within it.
 */
#include "kel/src/core/QVTIFF/testing/qvtiff_bytestorage.h"

#include <algorithm>
#include <cstring>

namespace qvtiff_testing {

long long ByteInputStorage::seek(long long position) {
    // Callers detect a seek past the end by comparing the result: in 10 bytes, seek(12) returns
    // 10, which is how reaches tells that a storage is too short.
    position_ = std::clamp<long long>(position, 0, static_cast<long long>(bytes_.size()));
    return position_;
}

unsigned long ByteInputStorage::read(void* buffer, unsigned long size) {
    // The position never passes the size, so the subtraction cannot go negative.
    const auto available = static_cast<unsigned long>(bytes_.size() - position_);
    const unsigned long n = std::min(size, available);
    if (n != 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += static_cast<long long>(n);
    return n;
}

bool ByteInputStorage::get(unsigned char& byte) {
    if (position_ >= static_cast<long long>(bytes_.size())) return false;
    byte = bytes_[position_++];
    return true;
}

long long ByteOutputStorage::seek(long long position) {
    position_ = std::clamp<long long>(position, 0, static_cast<long long>(bytes_.size()));
    return position_;
}

unsigned long ByteOutputStorage::write(const void* data, unsigned long size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (unsigned long k = 0; k < size; ++k) put(bytes[k]);
    return size;
}

bool ByteOutputStorage::put(unsigned char byte) {
    // At the end the array grows; before it, bytes are replaced, which lets a tag go back and fill
    // in its value field without moving later data.
    if (position_ == static_cast<long long>(bytes_.size())) {
        bytes_.push_back(byte);
    } else {
        bytes_[position_] = byte;
    }
    ++position_;
    return true;
}

}  // namespace qvtiff_testing
