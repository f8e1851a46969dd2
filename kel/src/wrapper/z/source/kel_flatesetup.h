#pragma once

#include <zlib.h>

#include <cstdint>

#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

// The acceptance test of both Flate engines: unsigned 1- or 8-bit samples in the given code.
inline bool kel_flate_accepts(const KEL_Header* header, const KEL_EncodeType* code) {
    return header->encode_type() == code && header->data_type() == KEL_DataType::u_integer_id &&
           (header->bits == 1 || header->bits == 8);
}

// Row bytes that zlib's 32-bit counters can take; false (nothing recorded) otherwise.
inline bool kel_flate_row_bytes(const KEL_Header& header, std::uint64_t& bytes) {
    return header.row_bytes(bytes) && bytes > 0 && bytes <= 0xFFFFFFFFu;
}

void kel_flate_stream_setup(z_stream& stream, KEL_Manager& manager);

}  // namespace kel
