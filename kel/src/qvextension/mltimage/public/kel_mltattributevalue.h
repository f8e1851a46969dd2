#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

// One typed attribute of a layered page or layer: an opaque block, a double or one of the two
// further kinds, held as a copy in the manager's memory.
class KEL_MLTAttributeValue : public KEL_Utility {
public:
    enum Type : std::int32_t { opaque = -1, integer = 1, text = 2, real = 3 };

    explicit KEL_MLTAttributeValue(KEL_Manager& manager) : KEL_Utility(manager) {}
    KEL_MLTAttributeValue(const KEL_MLTAttributeValue& other);
    ~KEL_MLTAttributeValue() override;
    KEL_MLTAttributeValue& operator=(const KEL_MLTAttributeValue&) = delete;

    static KEL_MLTAttributeValue* create(KEL_Manager& manager) {
        return kel_construct<KEL_MLTAttributeValue>(manager);
    }

    // Refused input leaves the value as it was; a memory failure leaves it without data.
    bool set(Type type, unsigned long length, const void* data);
    bool copy_from(const KEL_MLTAttributeValue& other);
    bool is_valid() const;
    bool operator==(const KEL_MLTAttributeValue& other) const;
    bool operator!=(const KEL_MLTAttributeValue& other) const { return !(*this == other); }

    Type type() const { return type_; }
    std::uint64_t length() const { return length_; }
    const unsigned char* data() const { return data_; }

private:
    Type type_ = opaque;
    std::uint64_t length_ = 0;
    unsigned char* data_ = nullptr;
};

}  // namespace kel
