#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

// A one-dimensional look-up table: `channels` tables of `entries` values of `bits` bits each,
// one after another, in host order and in the representation `data_type` names. The caller
// writes the four descriptors, then hands value() the bytes they call for.
class KEL_LutData : public KEL_Utility {
public:
    explicit KEL_LutData(KEL_Manager& manager);
    ~KEL_LutData() override;
    KEL_LutData(const KEL_LutData&) = delete;
    KEL_LutData& operator=(const KEL_LutData&) = delete;

    static KEL_LutData* create(KEL_Manager& manager);
    static KEL_LutData* create(KEL_Manager& manager, const KEL_LutData& other);

    // Replaces the table by a copy of data; length must be what the descriptors call for.
    // Refused: the record stays as it was. No memory: descriptors kept, no table, false.
    bool value(const unsigned char* data, unsigned int length);
    // This record becomes a copy of other, which must be empty or valid.
    bool copy_from(const KEL_LutData& other);

    bool is_valid() const;
    bool is_empty() const;
    bool operator==(const KEL_LutData& other) const;
    bool operator!=(const KEL_LutData& other) const { return !(*this == other); }
    // Back to a new record: no descriptors, no table, u_integer.
    void clear();

    const unsigned char* values() const { return values_; }
    // Size of the table the descriptors describe, in bits, without wrapping.
    std::uint64_t table_bits() const { return std::uint64_t{bits} * entries * channels; }
    // Size of the table held. The descriptors are public and may have changed since value().
    std::uint32_t held_bytes() const { return held_bytes_; }

    std::uint16_t bits = 0;
    std::uint16_t channels = 0;
    std::uint32_t entries = 0;
    const KEL_DataType* data_type = KEL_DataType::u_integer_id;

private:
    // The length argument of value() is 32-bit, so no larger table can be described.
    static constexpr std::uint64_t bits_limit = std::uint64_t{1} << 32;

    void drop_values();

    unsigned char* values_ = nullptr;
    std::uint32_t held_bytes_ = 0;
};

}  // namespace kel
