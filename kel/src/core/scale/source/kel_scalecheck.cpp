/*
 * Works out the byte length of a raw row, once its bit count is known to fit 64 bits with the
 * rounding included.
 */
#include "kel/src/core/scale/source/kel_scalecheck.h"

#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

bool kel_scale_row_bytes(KEL_Manager& manager, std::uint64_t width, std::uint16_t bits,
                         std::uint16_t channels, const KEL_ScaleSite& site, std::uint64_t& bytes) {
    std::uint64_t row_bits = 0;
    if (!kel_scale_product(manager, width, std::uint64_t{bits} * channels, site, row_bits)) {
        return false;
    }
    // Rounding up to whole bytes adds 7, which would wrap for any larger bit count.
    if (row_bits > UINT64_MAX - 7) {
        kel_scale_refuse(manager, KEL_ERROR_INVALID_PARAM, site);
        return false;
    }
    return KEL_Header::row_bytes(manager, width, bits, channels, bytes);
}

}  // namespace kel
