// Data, arrays and dictionaries.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cf/CFObject.h"

struct CFDataObject final : cfimpl::Object {
    std::vector<UInt8> bytes;
    bool isMutable = false;
    CFTypeID typeID() const override { return cfimpl::kDataType; }
    // The cast is unchecked, so the caller must have found both type IDs equal first. isMutable
    // takes no part: a mutable and an immutable object with the same bytes are equal.
    bool equals(const Object& other) const override {
        return bytes == static_cast<const CFDataObject&>(other).bytes;
    }
    CFHashCode hash() const override;
};

// Values are retained when `retains` is set (the CFType callbacks).
struct CFArrayObject final : cfimpl::Object {
    std::vector<const void*> values;
    bool retains = true;
    bool isMutable = false;
    ~CFArrayObject() override;
    CFTypeID typeID() const override { return cfimpl::kArrayType; }
    bool equals(const Object& other) const override;
    // Only the count is hashed, so no element is read and arrays of plain pointers work too.
    // Arrays of the same length share a hash and need equals to tell them apart.
    CFHashCode hash() const override { return values.size(); }
};

struct CFDictionaryObject final : cfimpl::Object {
    struct Entry {
        const void* key;
        const void* value;
    };
    // Adding or erasing can move the entries, so a pointer to an Entry holds only until the next
    // change.
    std::vector<Entry> entries;  // insertion order; looked up by CFEqual
    bool retainsKeys = true;
    bool retainsValues = true;
    bool isMutable = false;
    ~CFDictionaryObject() override;
    CFTypeID typeID() const override { return cfimpl::kDictionaryType; }
    bool equals(const Object& other) const override;
    CFHashCode hash() const override { return entries.size(); }

    const Entry* find(const void* key) const;
};

namespace cfimpl {
inline const CFDataObject* data(CFTypeRef ref) { return as<CFDataObject>(ref, kDataType); }
inline const CFArrayObject* array(CFTypeRef ref) { return as<CFArrayObject>(ref, kArrayType); }
inline const CFDictionaryObject* dictionary(CFTypeRef ref) {
    return as<CFDictionaryObject>(ref, kDictionaryType);
}
}  // namespace cfimpl
