#include "kel/src/core/shiftdata/public/kel_shiftdatanlengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ShiftDataNLEngine::initiate()";

// The lines callers find these failures under.
constexpr unsigned line_version = 174;
constexpr unsigned line_source = 184;
constexpr unsigned line_target_bits = 192;
constexpr unsigned line_target_type = 199;
constexpr unsigned line_shift = 206;

bool is_integer(const KEL_DataType* type) {
    return type == KEL_DataType::u_integer_id || type == KEL_DataType::s_integer_id;
}

bool is_shift_depth(unsigned bits) { return bits == 8 || bits == 16 || bits == 32; }

}  // namespace

bool KEL_ShiftDataNLEngineBase::check_src_condition(const KEL_Header* header) const {
    return is_integer(header->data_type()) && is_shift_depth(header->bits) &&
           header->palette().is_empty();
}

bool KEL_ShiftDataNLEngineBase::initiate(const KEL_Header* source, KEL_SrcBuffer* src,
                                         KEL_DstBuffer* dst, const KEL_DataType* type,
                                         unsigned short bits, short shift) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, initiate_name, __FILE__, line_version);
        return false;
    }
    if (!KEL_ProcessLineToLineEngine::initiate(source, src, dst)) {
        return false;
    }
    if (!check_src_condition(source)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, line_source);
        return false;
    }
    if (!is_shift_depth(bits)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, line_target_bits);
        return false;
    }
    if (!is_integer(type)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, line_target_type);
        return false;
    }
    if (shift < -31 || shift > 31) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, line_shift);
        return false;
    }
    shift_amount = static_cast<std::uint16_t>(shift < 0 ? -shift : shift);
    samples_per_row = std::uint64_t{source->channels} * source->width;
    if (shift < 0) {
        left = false;
        rounding_addend = (std::int64_t{1} << (shift_amount - 1)) - 1;
    }
    output_header().data_type(type);
    output_header().bits = bits;
    std::uint64_t row = 0;
    return output_header().row_bytes(row) && dst->block_bytes(row);
}

}  // namespace kel
