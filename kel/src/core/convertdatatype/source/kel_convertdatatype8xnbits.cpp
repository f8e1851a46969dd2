/*
 * Builds the general engine by two nested type selections: the source header chooses the sample
 * type read, then create_engine_with chooses the type written from bits and type. The result is
 * passed on with the buffers it was built on.
 */
#include "kel/src/core/convertdatatype/public/kel_convertdatatype8xnbits.h"

#include "kel/src/core/convertdatatype/source/kel_convertdatatypestatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace cs = convertdatatype_status;

KEL_Engine* KEL_ConvertDataType8xNbits::engine(KEL_Engine* previous, const KEL_DataType* type,
                                               unsigned short bits, double scale, double offset) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    if (source == nullptr) {
        cs::general.record(manager(), KEL_ERROR_INVALID_PARAM, cs::general_no_input);
        return nullptr;
    }
    KEL_SrcBuffer* src = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* built =
        kel_with_sample_type(source->bits, source->data_type(), [&](auto sample) -> KEL_Engine* {
            // Only the type of sample is used. A 4-bit source falls to the default, double, and
            // the engine then refuses it because 4 is not 64.
            return create_engine_with(sample, source, src, dst, type, bits, scale, offset);
        });
    return add_engine(built, src, dst);
}

}  // namespace kel
