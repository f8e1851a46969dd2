/*
 * Chooses the engine that expands a 1-bit image to the requested integer type and depth. A source
 * already in that format is handed back untouched; otherwise type and bits select the sample type,
 * and the engine's own initiate checks the source and the two values. Unsupported targets are
 * recorded here instead.
 */
#include "kel/src/core/convert1to8xnbits/public/kel_convert1to8xnbits.h"

#include "kel/src/core/convert1to8xnbits/public/kel_convert1to8xnbitsengine.h"
#include "kel/src/core/convert1to8xnbits/source/kel_convert1to8xnbitsstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace st = convert1to8xnbits_status;

KEL_Engine* KEL_Convert1To8xNBits::engine(KEL_Engine* previous, const KEL_DataType* type,
                                          unsigned short bits, int value_for_0, int value_for_1) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    if (source == nullptr) {
        st::front.record(manager(), KEL_ERROR_INVALID_PARAM, st::front_no_input);
        return nullptr;
    }
    // Data types are compared by pointer. On this path value_for_0 and value_for_1 have no effect.
    if (source->data_type() == type && source->bits == bits &&
        source->encode_type() == KEL_EncodeType::raw() && source->palette().is_empty()) {
        return previous;
    }
    KEL_SrcBuffer* src = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    // Only the type of sample matters: it becomes the engine's T, and its value is never read.
    const auto make = [&](auto sample) -> KEL_Engine* {
        using Engine = KEL_Convert1To8xNBitsEngine<decltype(sample)>;
        return build<Engine>([&](Engine& e) {
            return e.initiate(source, src, dst, type, bits, value_for_0, value_for_1);
        });
    };
    const bool whole_depth = bits == 8 || bits == 16;
    KEL_Engine* built = nullptr;
    // Zero means that no refusal was found, so an engine that failed in build does not get a
    // second status here.
    unsigned int refusal = 0;
    if (type == KEL_DataType::u_integer_id) {
        if (whole_depth) {
            built = bits == 8 ? make(static_cast<unsigned char>(0))
                              : make(static_cast<unsigned short>(0));
        } else {
            refusal = st::front_unsigned_bits;
        }
    } else if (type == KEL_DataType::s_integer_id) {
        if (whole_depth) {
            built = bits == 8 ? make(char{0}) : make(short{0});
        } else {
            refusal = st::front_signed_bits;
        }
    } else {
        refusal = st::front_type;
    }
    if (refusal != 0) {
        st::front.record(manager(), KEL_ERROR_INVALID_PARAM, refusal);
    }
    // A refused request also arrives here, with built still null.
    return add_engine(built, src, dst);
}

}  // namespace kel
