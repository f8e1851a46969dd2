/*
 * Builds the engine that turns one-bit samples into whole samples of 8, 16, 32 or 64 bits. The
 * depth is checked first, then bits and type pick the template instance at run time. Its initiate
 * takes the source header, the buffers, the scale and the offset, and the result goes to
 * add_engine.
 */
#include "kel/src/core/convertdatatype/public/kel_convertdatatypefrom1bit.h"

#include "kel/src/core/convertdatatype/public/kel_convertdatatypefrom1bitengine_templ.h"
#include "kel/src/core/convertdatatype/public/kel_convertsample.h"
#include "kel/src/core/convertdatatype/source/kel_convertinitiate.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace cs = convertdatatype_status;

KEL_Engine* KEL_ConvertDataTypeFrom1bit::engine(KEL_Engine* previous, const KEL_DataType* type,
                                                unsigned short bits, double scale, double offset) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    if (source == nullptr) {
        cs::from_1bit.record(manager(), KEL_ERROR_INVALID_PARAM, cs::from_1bit_no_input);
        return nullptr;
    }
    KEL_SrcBuffer* src = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    // The engines write whole samples: a packed depth (2 or 4 bits) has none. A 1-bit
    // target reaches the engine, which refuses it.
    if (bits != 1 && bits != 8 && bits != 16 && bits != 32 && bits != 64) {
        // The buffers are already at hand, so they go to add_engine even without an engine; the
        // return above comes before either is obtained.
        cs::from_1bit.record(manager(), KEL_ERROR_NOT_SUPPORTED, cs::from_1bit_depth);
        return add_engine(nullptr, src, dst);
    }
    // Only the type of target matters, not its value: decltype turns it into the template
    // argument.
    KEL_Engine* built = kel_with_sample_type(bits, type, [&](auto target) -> KEL_Engine* {
        using Engine = KEL_ConvertDataTypeFrom1bitEngine<decltype(target)>;
        return build<Engine>(
            [&](Engine& e) { return e.initiate(source, src, dst, type, bits, scale, offset); });
    });
    return add_engine(built, src, dst);
}

}  // namespace kel
