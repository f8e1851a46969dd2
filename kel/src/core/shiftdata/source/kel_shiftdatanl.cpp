/*
 * Builds the engine for this shift by lending kel_shift_engine two callbacks: one creates the
 * engine for the source's sample type, the other adds it with its buffers. Both capture the
 * arguments by reference or this, and run before engine() returns.
 */
#include "kel/src/core/shiftdata/public/kel_shiftdatanl.h"

#include "kel/src/core/shiftdata/source/kel_shiftrequest.h"

namespace kel {

KEL_Engine* KEL_ShiftDataNL::engine(KEL_Engine* previous, const KEL_DataType* type,
                                    unsigned short bits, short shift) {
    return kel_shift_engine(
        manager(), previous, type, bits, shift, "KEL_ShiftDataNL::engine()", __FILE__, __LINE__,
        [&](auto sample, const KEL_Header* source, KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
            return create_engine_with(sample, source, src, dst, type, bits, shift);
        },
        [this](KEL_Engine* e, KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
            return add_engine(e, src, dst);
        });
}

}  // namespace kel
