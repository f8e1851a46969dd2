#pragma once

#include <type_traits>

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

// Calls f(std::type_identity<T>{}) with the sample type of 8- or 16-bit unsigned or signed
// integer data; false (f not called) for any other data type or depth.
template <class F>
bool kel_dispatch_integer_sample(const KEL_Header& header, F&& f) {
    const bool is_unsigned = header.data_type() == KEL_DataType::u_integer_id;
    if (!is_unsigned && header.data_type() != KEL_DataType::s_integer_id) {
        return false;
    }
    if (header.bits == 8) {
        is_unsigned ? f(std::type_identity<unsigned char>{}) : f(std::type_identity<char>{});
        return true;
    }
    if (header.bits == 16) {
        is_unsigned ? f(std::type_identity<unsigned short>{}) : f(std::type_identity<short>{});
        return true;
    }
    return false;
}

// The header's data type is unsigned or signed integer with exactly the bit width of T.
template <class T>
bool kel_integer_sample_of(const KEL_Header& header) {
    const bool integer = header.data_type() == KEL_DataType::u_integer_id ||
                         header.data_type() == KEL_DataType::s_integer_id;
    return integer && header.bits == 8 * sizeof(T);
}

// What the interpolating passes read: raw rows without palette of integer samples of type T.
template <class T>
bool kel_raw_integer_sample_of(const KEL_Header& header) {
    return header.palette().is_empty() && header.encode_type() == KEL_EncodeType::raw() &&
           kel_integer_sample_of<T>(header);
}

}  // namespace kel
