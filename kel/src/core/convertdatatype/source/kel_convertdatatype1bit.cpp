/*
 * A 1-bit sample has only two values, so the conversion is decided once from the results for 0 and
 * 1, not per sample. The two flags select the stream itself, its inversion, or a constant image
 * with the source's header.
 */
#include "kel/src/core/convertdatatype/public/kel_convertdatatype1bit.h"

#include "kel/src/core/constantcolor/public/kel_constantcolor.h"
#include "kel/src/core/convertdatatype/source/kel_convertinitiate.h"
#include "kel/src/core/operation/public/kel_not.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace cs = convertdatatype_status;

KEL_Engine* KEL_ConvertDataType1bit::engine(KEL_Engine* previous, double scale, double offset) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    if (source == nullptr) {
        cs::one_bit.record(manager(), KEL_ERROR_INVALID_PARAM, cs::one_bit_no_input);
        return nullptr;
    }
    if (!source->palette().is_empty()) {
        cs::one_bit.record(manager(), KEL_ERROR_NOT_SUPPORTED, cs::one_bit_palette);
        return nullptr;
    }
    // With scale -1 and offset 1, a 1 gives 0 and a 0 gives 1, so the stream is inverted. A NaN
    // sum fails both comparisons and leads to the all-zero image.
    const bool one_stays_one = scale + offset >= 0.5;
    const bool zero_becomes_one = offset >= 0.5;
    if (one_stays_one && !zero_becomes_one) {
        return previous;
    }
    if (!one_stays_one && zero_becomes_one) {
        return KEL_Not(manager()).engine(previous);
    }
    // Both bit values give the same result: a constant image of that value.
    KEL_Header header(manager());
    if (!header.copy_from(*source)) {
        return nullptr;
    }
    KEL_Vector<unsigned int> color(manager());
    for (unsigned c = 0; c < source->channels; ++c) {
        // Both flags are equal here, so either one gives the colour; it is repeated for each
        // channel.
        if (!color.push_back(one_stays_one ? 1u : 0u)) {
            return nullptr;
        }
    }
    return KEL_ConstantColor(manager()).engine(header, color);
}

}  // namespace kel
