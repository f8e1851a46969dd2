/*
 * Holds one typed block of bytes in a private copy obtained from the manager. set() does the
 * storing; copy_from() and the copy constructor go through it, so the same checks guard them. A
 * refused set() or copy_from() reports KEL_ERROR_INVALID_PARAM and keeps the old value.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltattributevalue.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

bool known_type(std::int32_t type) { return type == -1 || (type >= 1 && type <= 3); }

}  // namespace

KEL_MLTAttributeValue::KEL_MLTAttributeValue(const KEL_MLTAttributeValue& other)
    : KEL_Utility(other.manager()) {
    if (!copy_from(other)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTAttributeValue::KEL_MLTAttributeValue()",
                         __FILE__, __LINE__);
    }
}

KEL_MLTAttributeValue::~KEL_MLTAttributeValue() { manager().deallocate(data_); }

bool KEL_MLTAttributeValue::set(Type type, unsigned long length, const void* data) {
    // The checks come before the old buffer is freed, so a refused call loses nothing.
    if (data == nullptr || length == 0 || !known_type(type)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTAttributeValue::set()", __FILE__,
                         __LINE__);
        return false;
    }
    manager().deallocate(data_);
    // Cleared before allocating, so that a failed allocation leaves an empty, invalid value and
    // the destructor has no freed pointer to release again.
    data_ = nullptr;
    length_ = 0;
    auto* copy = static_cast<unsigned char*>(manager().allocate(length));
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, data, length);
    data_ = copy;
    length_ = length;
    type_ = type;
    return true;
}

bool KEL_MLTAttributeValue::copy_from(const KEL_MLTAttributeValue& other) {
    if (!other.is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTAttributeValue::copy_from()", __FILE__,
                         __LINE__);
        return false;
    }
    // Without this test, set() would free the buffer it is about to read.
    if (&other == this) {
        return true;
    }
    return set(other.type_, other.length_, other.data_);
}

bool KEL_MLTAttributeValue::is_valid() const {
    return known_type(type_) && length_ != 0 && data_ != nullptr;
}

bool KEL_MLTAttributeValue::operator==(const KEL_MLTAttributeValue& other) const {
    if (&other == this) {
        return true;
    }
    if (type_ != other.type_ || length_ != other.length_) {
        return false;
    }
    // Two empty values of one type are equal, and memcmp is kept away from null pointers.
    return length_ == 0 || std::memcmp(data_, other.data_, length_) == 0;
}

}  // namespace kel
