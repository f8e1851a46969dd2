#pragma once

#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// How many of the values are 0. Counted without a branch a value, so that the loop runs a
// vector at a time over the thousands of counts of a page of one-row strips. A tag holds at
// most 2^32 - 1 values, so the count fits.
inline unsigned int kel_tiff_zero_counts(const KEL_Vector<unsigned int>& values) {
    unsigned int zeros = 0;
    for (unsigned int v : values) {
        zeros += v == 0 ? 1u : 0u;
    }
    return zeros;
}

}  // namespace kel
