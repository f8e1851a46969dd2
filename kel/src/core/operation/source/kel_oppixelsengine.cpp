/*
 * Holds what the pixel operator engines have in common: the range of samples and rows that an
 * operand covers on its base, and the checks made before rows are processed. initiate() lets the
 * base class take the inputs, has check_src_condition() compare their headers, and then sets each
 * buffer's block size to one row. A false result at any of these steps means that the engine must
 * not be used.
 */
#include "kel/src/core/operation/public/kel_oppixelsengine.h"

#include <algorithm>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

KEL_OpPixelsSpan KEL_OpPixelsSpan::of(const KEL_Header& base, const KEL_Header& operand,
                                      std::uint64_t channels, std::uint64_t x, std::uint64_t y) {
    KEL_OpPixelsSpan span;
    if (x >= base.width || y >= base.height) {
        span.first_sample = 1;  // nothing covered, without a product that could wrap
        span.first_row = 1;
        return span;
    }
    // Compares with the room left because x + operand.width could wrap; base.width - x cannot, as
    // x is below the width here.
    const std::uint64_t end_column =
        operand.width >= base.width - x ? base.width : x + operand.width;
    const std::uint64_t end_row =
        operand.height >= base.height - y ? base.height : y + operand.height;
    // Both ends are inclusive: with 3 channels, x = 2 and an operand 4 wide on a base 9 wide,
    // columns 2 to 5 are covered, so samples 6 to 17.
    span.first_sample = x * channels;
    span.last_sample = end_column * channels - 1;
    span.first_row = y;
    span.last_row = end_row - 1;
    return span;
}

bool KEL_OpPixelsEngine::check_src_condition() const {
    if (src_size() != 2 && src_size() != 3) {
        return false;
    }
    const KEL_Header& base = *src_hdr(0);
    const KEL_Header& operand = *src_hdr(1);
    const auto plain = [](const KEL_Header& h) {
        return h.encode_type() == KEL_EncodeType::raw() && h.palette().is_empty();
    };
    if (base.channels != operand.channels || base.bits != operand.bits ||
        base.color_type() != operand.color_type() || base.data_type() != operand.data_type() ||
        !plain(base) || !plain(operand)) {
        return false;
    }
    if (src_size() == 2) {
        return true;
    }
    // The mask is compared with the operand, not the base; the masked front's cropping and
    // prepare_mask() give it this shape.
    const KEL_Header& mask = *src_hdr(2);
    return mask.width == operand.width && mask.height == operand.height &&
           mask.channels == operand.channels && mask.bits == operand.bits &&
           mask.encode_type() == KEL_EncodeType::raw() &&
           mask.data_type() == KEL_DataType::u_integer_id;
}

bool KEL_OpPixelsEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                  const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst) {
    static const char* const name = "KEL_OpPixelsEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_MultiInputProcessEngine::initiate(headers, srcs, dst)) {
        return false;
    }
    if (!check_src_condition()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    // A reader left at another block size would hand rows of the wrong length, so every
    // refusal ends the initiation (the buffer has recorded why).
    if (!src_hdr(0)->row_bytes(row_bytes_) || !dst->block_bytes(row_bytes_)) {
        return false;
    }
    // Each source gets its own row length, because an operand may be narrower than the base, whose
    // row sets the output.
    for (unsigned int i = 0; i < src_size(); ++i) {
        std::uint64_t row = 0;
        if (!src_hdr(i)->row_bytes(row) || !src(i)->block_bytes(row)) {
            return false;
        }
    }
    return true;
}

}  // namespace kel
