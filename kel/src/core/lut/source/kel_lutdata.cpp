/*
 * Keeps a lookup table as public descriptors (bits, channels, entries, data_type) beside a private
 * heap copy of its bytes. The descriptors are set first, then value() checks the given length
 * against them and takes the copy, so the record owns its bytes apart from the caller's.
 * Descriptors can still change afterwards, which is why copy_from() and the comparison check them
 * against held_bytes_ before touching the bytes.
 */
#include "kel/src/core/lut/public/kel_lutdata.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_LutData::KEL_LutData(KEL_Manager& manager) : KEL_Utility(manager) {}

KEL_LutData::~KEL_LutData() { manager().deallocate(values_); }

KEL_LutData* KEL_LutData::create(KEL_Manager& manager) {
    return kel_construct<KEL_LutData>(manager);
}

// A refused or failed copy destroys the new record, so the caller gets a complete copy or null.
KEL_LutData* KEL_LutData::create(KEL_Manager& manager, const KEL_LutData& other) {
    KEL_LutData* lut = create(manager);
    if (lut != nullptr && !lut->copy_from(other)) {
        lut->destroy();
        return nullptr;
    }
    return lut;
}

void KEL_LutData::drop_values() {
    manager().deallocate(values_);
    values_ = nullptr;
    held_bytes_ = 0;
}

bool KEL_LutData::value(const unsigned char* data, unsigned int length) {
    const std::uint64_t size = table_bits();
    // Null data must come with length 0, and the length must be what the descriptors give: 8 bits
    // x 1 channel x 256 entries is 2048 bits, so 256 bytes. A refusal leaves the old table in
    // place.
    if ((data == nullptr) != (length == 0) || size >= bits_limit || size / 8 != length) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_LutData::value()", __FILE__, __LINE__);
        return false;
    }
    if (data == nullptr) {
        drop_values();
        return true;
    }
    // Copy before the old table goes: data may lie inside it.
    auto* copy = static_cast<unsigned char*>(manager().allocate(length));
    if (copy == nullptr) {
        // Unlike a refusal, a failed allocation also frees the old table, which need not fit the
        // current descriptors.
        drop_values();
        return false;
    }
    std::memcpy(copy, data, length);
    drop_values();
    values_ = copy;
    held_bytes_ = length;
    return true;
}

bool KEL_LutData::copy_from(const KEL_LutData& other) {
    if (this == &other) {
        return true;
    }
    // A table shorter than its descriptors (changed after value()) would be read past its end.
    const bool consistent = other.table_bits() / 8 == other.held_bytes_;
    if (!(other.is_empty() || (other.is_valid() && consistent))) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_LutData::copy_from()", __FILE__, __LINE__);
        return false;
    }
    // The descriptors go first because value() measures the length against this record's own.
    bits = other.bits;
    channels = other.channels;
    entries = other.entries;
    data_type = other.data_type;
    return value(other.values_, other.held_bytes_);
}

// The data type does not count, so an empty record may carry any.
bool KEL_LutData::is_empty() const {
    return bits == 0 && channels == 0 && entries == 0 && values_ == nullptr;
}

bool KEL_LutData::is_valid() const {
    if (is_empty()) {
        return true;
    }
    const bool bits_ok = bits == 8 || bits == 16 || bits == 32 || bits == 64;
    return bits_ok && channels != 0 && entries >= 1 && entries <= 65536 && values_ != nullptr &&
           data_type != nullptr && data_type->bits_is_valid(bits);
}

bool KEL_LutData::operator==(const KEL_LutData& other) const {
    if (this == &other) {
        return true;
    }
    if (bits != other.bits || entries != other.entries || channels != other.channels ||
        data_type != other.data_type) {
        return false;
    }
    // Without both tables, the records are equal only if neither has one.
    if (values_ == nullptr || other.values_ == nullptr) {
        return values_ == other.values_;
    }
    // Only bytes both tables really hold are compared.
    const std::uint64_t size = table_bits() / 8;
    if (size != held_bytes_ || size != other.held_bytes_) {
        return false;
    }
    return std::memcmp(values_, other.values_, held_bytes_) == 0;
}

void KEL_LutData::clear() {
    bits = 0;
    channels = 0;
    entries = 0;
    drop_values();
    data_type = KEL_DataType::u_integer_id;
}

}  // namespace kel
