/*
 * Prepares an engine that shifts with limits. After the shared checks, initiate() stores the
 * target's range, picks one of nine modes from the shift direction and the sign case, and derives
 * the rounding or overflow values that direction needs. The output header and the destination's
 * row size follow last.
 */
#include "kel/src/core/shiftdata/public/kel_shiftdatawlengine.h"

#include "kel/src/core/shiftdata/source/kel_shiftrequest.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

// The lines callers find these refusals under.
const KEL_ShiftStatusAt status_at = {
    "KEL_ShiftDataWLEngine::initiate()", __FILE__, 379, 389, 397, 404, 411};

// The range of the target sample type that (bits, type) selected.
void target_limits(unsigned bits, bool is_unsigned, std::uint32_t& upper, std::int32_t& lower) {
    const unsigned width = bits == 8 || bits == 16 ? bits : 32;
    if (is_unsigned) {
        // Width 32 is kept apart because shifting a 32-bit one by 32 is undefined.
        upper = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
        lower = 0;
    } else {
        upper = (1u << (width - 1)) - 1;
        // The complement of the upper limit is the lower one in two's complement: 127 gives -128
        // for 8 bits.
        lower = static_cast<std::int32_t>(~upper);
    }
}

}  // namespace

bool KEL_ShiftDataWLEngineBase::check_src_condition(const KEL_Header* header) const {
    return kel_shift_source_accepted(*header);
}

bool KEL_ShiftDataWLEngineBase::initiate(const KEL_Header* source, KEL_SrcBuffer* src,
                                         KEL_DstBuffer* dst, const KEL_DataType* type,
                                         unsigned short bits, short shift,
                                         unsigned char sign_case) {
    // Must come before the derived values: it refuses shifts beyond 31 either way, which the shift
    // expressions below rely on.
    if (!kel_initiate_shift(*this, status_at, source, src, dst, type, bits, shift)) {
        return false;
    }
    const bool unsigned_target = type == KEL_DataType::u_integer_id;
    shift_bits = static_cast<std::uint16_t>(shift < 0 ? -shift : shift);
    target_limits(bits, unsigned_target, upper_limit, lower_limit);
    samples_per_row = std::uint64_t{source->channels} * source->width;
    if (shift < 0) {
        // With a sign case of 0 to 2, modes 0 to 2 mean no shift, 3 to 5 left and 6 to 8 right.
        mode = sign_case + 6u;
        bias_positive = std::int32_t{1} << (shift_bits - 1);
        // A shift of -3 gives biases 4 and 3, half the divisor and one less.
        bias_negative = bias_positive - 1;
    } else if (shift == 0) {
        mode = sign_case;
    } else {
        mode = sign_case + 3u;
        // Narrows the field in place, so it counts on the mask still having its starting value. A
        // shift of 4 moves it by 3 for an unsigned target and by 4 for a signed one.
        overflow_mask >>= unsigned_target ? shift_bits - 1 : shift_bits;
    }
    output_header().data_type(type);
    output_header().bits = bits;
    std::uint64_t row = 0;
    return output_header().row_bytes(row) && dst->block_bytes(row);
}

}  // namespace kel
