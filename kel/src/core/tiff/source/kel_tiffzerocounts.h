#pragma once

#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// True when one of the values is 0. The zeros are counted without a branch a value, so that
// the loop runs a vector at a time over the thousands of counts of a page of one-row strips; a
// tag holds at most 2^32 - 1 values, so the count fits.
inline bool kel_tiff_any_zero(const KEL_Vector<unsigned int>& values) {
    unsigned int zeros = 0;
    for (unsigned int v : values) {
        zeros += v == 0 ? 1u : 0u;
    }
    return zeros != 0;
}

}  // namespace kel
