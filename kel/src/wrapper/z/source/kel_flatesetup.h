#pragma once

#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

// The acceptance test of both Flate engines: unsigned 1- or 8-bit samples in the given code.
inline bool kel_flate_accepts(const KEL_Header* header, const KEL_EncodeType* code) {
    return header->encode_type() == code && header->data_type() == KEL_DataType::u_integer_id &&
           (header->bits == 1 || header->bits == 8);
}

}  // namespace kel
