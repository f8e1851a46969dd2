/*
 * Picks the engine that packs samples of the source's own type into 1-bit samples and puts it
 * behind the previous engine. The source header decides the sample type at run time, the engine
 * template is instantiated for that type, and initiate() then checks the source and prepares the
 * row sizes.
 */
#include "kel/src/core/convertdatatype/public/kel_convertdatatypeto1bit.h"

#include "kel/src/core/convertdatatype/public/kel_convertdatatypeto1bitengine_templ.h"
#include "kel/src/core/convertdatatype/public/kel_convertsample.h"
#include "kel/src/core/convertdatatype/source/kel_convertinitiate.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace cs = convertdatatype_status;

KEL_Engine* KEL_ConvertDataTypeTo1bit::engine(KEL_Engine* previous, const KEL_DataType* type,
                                              double scale, double offset) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    if (source == nullptr) {
        cs::to_1bit.record(manager(), KEL_ERROR_INVALID_PARAM, cs::to_1bit_no_input);
        return nullptr;
    }
    KEL_SrcBuffer* src = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    // The value passed as sample is never read: decltype turns its type into the engine's T, so
    // bits and data type together select the instantiation.
    KEL_Engine* built =
        kel_with_sample_type(source->bits, source->data_type(), [&](auto sample) -> KEL_Engine* {
            using Engine = KEL_ConvertDataTypeTo1bitEngine<decltype(sample)>;
            return build<Engine>(
                [&](Engine& e) { return e.initiate(source, src, dst, type, scale, offset); });
        });
    return add_engine(built, src, dst);
}

}  // namespace kel
