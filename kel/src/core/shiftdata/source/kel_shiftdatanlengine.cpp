/*
 * Prepares an engine that shifts without target limits. The shared checks come first, then the
 * magnitude, direction and rounding of the shift are stored, and last the output header is
 * described and the destination sized from it.
 */
#include "kel/src/core/shiftdata/public/kel_shiftdatanlengine.h"

#include "kel/src/core/shiftdata/source/kel_shiftrequest.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

// The lines callers find these refusals under.
const KEL_ShiftStatusAt status_at = {
    "KEL_ShiftDataNLEngine::initiate()", __FILE__, 174, 184, 192, 199, 206};
}  // namespace

bool KEL_ShiftDataNLEngineBase::check_src_condition(const KEL_Header* header) const {
    return kel_shift_source_accepted(*header);
}

bool KEL_ShiftDataNLEngineBase::initiate(const KEL_Header* source, KEL_SrcBuffer* src,
                                         KEL_DstBuffer* dst, const KEL_DataType* type,
                                         unsigned short bits, short shift) {
    if (!kel_initiate_shift(*this, status_at, source, src, dst, type, bits, shift)) {
        return false;
    }
    // The accepted range of -31 to 31 lets the magnitude fit and keeps the 64-bit shift below
    // defined.
    shift_amount = static_cast<std::uint16_t>(shift < 0 ? -shift : shift);
    samples_per_row = std::uint64_t{source->channels} * source->width;
    if (shift < 0) {
        left = false;
        // One less than half the divisor: a shift of -3 divides by 8 and gets (1 << 2) - 1 = 3, a
        // shift of -1 gets 0.
        rounding_addend = (std::int64_t{1} << (shift_amount - 1)) - 1;
    }
    output_header().data_type(type);
    output_header().bits = bits;
    std::uint64_t row = 0;
    return output_header().row_bytes(row) && dst->block_bytes(row);
}

}  // namespace kel
