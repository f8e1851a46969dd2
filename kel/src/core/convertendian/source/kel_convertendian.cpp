/*
 * Decides whether a stream needs its sample bytes reversed and, if so, adds an engine for the
 * sample width. Samples are treated as plain bit groups, so the width alone selects the engine
 * type, whatever the data type is.
 */
#include "kel/src/core/convertendian/public/kel_convertendian.h"

#include "kel/src/core/convertendian/public/kel_convertendianengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace {

// The line callers find a missing source under.
constexpr unsigned int line_no_source = 63;

}  // namespace

KEL_Engine* KEL_ConvertEndian::engine(KEL_Engine* previous, KEL_Endian::EndianType order) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    if (source == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ConvertEndian::engine()",
                         "kel/src/core/convertendian/source/kel_convertendian", line_no_source);
        return nullptr;
    }
    // A sample within one byte has no byte order, so it passes whatever order is asked for.
    if (KEL_Endian(order).is_host() || source->bits <= 8) {
        return previous;
    }
    KEL_SrcBuffer* src = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    const auto make = [&](auto sample) -> KEL_Engine* {
        using Engine = KEL_ConvertEndianEngine<decltype(sample)>;
        return build<Engine>([&](Engine& e) { return e.initiate(source, src, dst, order); });
    };
    // Widths other than 16 and 32 all take the double engine; its initiate() accepts just a source
    // of its own width, so 24 bits would be refused there.
    KEL_Engine* built = source->bits == 16   ? make(static_cast<unsigned short>(0))
                        : source->bits == 32 ? make(0u)
                                             : make(0.0);
    return add_engine(built, src, dst);
}

}  // namespace kel
