#pragma once

#include "kel/src/core/lut/public/kel_lutdata.h"

namespace kel {

class KEL_Engine;

// Calls make with a value of the entry type that the table's bits and data type select; the
// value only picks the instance. Tables the engines refuse still reach the engine of their
// bits (64 and anything else: double), which reports them.
template <class Make>
KEL_Engine* kel_lut_with_dst_type(const KEL_LutData& lut, Make&& make) {
    const bool unsigned_entries = lut.data_type == KEL_DataType::u_integer_id;
    switch (lut.bits) {
        case 8:
            return unsigned_entries ? make(static_cast<unsigned char>(0)) : make(char{0});
        case 16:
            return unsigned_entries ? make(static_cast<unsigned short>(0))
                                    : make(static_cast<short>(0));
        case 32:
            if (unsigned_entries) {
                return make(0u);
            }
            return lut.data_type == KEL_DataType::s_integer_id ? make(0) : make(0.0f);
        default:
            return make(0.0);
    }
}

}  // namespace kel
