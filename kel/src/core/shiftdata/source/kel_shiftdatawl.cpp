/*
 * Decides whether a shift can leave the target's range, and builds the engine through the steps
 * shared with the other shift operation. The request is tested by bit counts alone, without
 * looking at samples.
 */
#include "kel/src/core/shiftdata/public/kel_shiftdatawl.h"

#include "kel/src/core/shiftdata/source/kel_shiftrequest.h"

namespace kel {

namespace {

// The line callers find a missing source under.
constexpr unsigned line_no_source = 54;

}  // namespace

bool KEL_ShiftDataWL::need_clip(const KEL_Header* source, const KEL_DataType* type,
                                unsigned short bits, short shift, unsigned char& sign_case) {
    if (source == nullptr) {
        sign_case = 2;
        return true;
    }
    const bool unsigned_target = type == KEL_DataType::u_integer_id;
    const int s = source->bits;
    const int t = bits;
    // Spare bits above the largest source value. Without widening one more is taken off, because
    // rounding can carry: 16 to 8 bits gives -9, so a shift of -8 clips (65535 / 256 rounds to
    // 256) and -9 does not.
    int spare = t - s - (t <= s ? 1 : 0);
    if (source->data_type() == KEL_DataType::u_integer_id) {
        sign_case = 0;
        // A signed target loses one bit to its sign: unsigned 8 to signed 16 bits leaves 7.
        spare -= unsigned_target ? 0 : 1;
    } else if (unsigned_target) {
        // Negative samples have no place in an unsigned target, whatever the shift.
        sign_case = 1;
        return true;
    } else {
        sign_case = 2;
    }
    return static_cast<short>(spare) < shift;
}

KEL_Engine* KEL_ShiftDataWL::engine(KEL_Engine* previous, const KEL_DataType* type,
                                    unsigned short bits, short shift) {
    return kel_shift_engine(
        manager(), previous, type, bits, shift, "KEL_ShiftDataWL::engine()", __FILE__,
        line_no_source,
        [&](auto sample, const KEL_Header* source, KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
            return create_engine_with(sample, source, src, dst, type, bits, shift);
        },
        [this](KEL_Engine* e, KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
            return add_engine(e, src, dst);
        });
}

}  // namespace kel
