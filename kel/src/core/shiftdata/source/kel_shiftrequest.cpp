/*
 * Holds the acceptance rules for shift requests. kel_initiate_shift() runs its checks in a fixed
 * order and stops at the first refusal, so a request with several faults reports only one. Source
 * acceptance is a function of its own, which the engines' check_src_condition() also uses, so both
 * places apply the same rule.
 */
#include "kel/src/core/shiftdata/source/kel_shiftrequest.h"

namespace kel {

namespace {

bool is_integer(const KEL_DataType* type) {
    // Types are compared by address, so only these two shared ids count as integer.
    return type == KEL_DataType::u_integer_id || type == KEL_DataType::s_integer_id;
}

bool is_shift_depth(unsigned bits) { return bits == 8 || bits == 16 || bits == 32; }

}  // namespace

bool kel_shift_source_accepted(const KEL_Header& source) {
    return is_integer(source.data_type()) && is_shift_depth(source.bits) &&
           source.palette().is_empty();
}

bool kel_initiate_shift(KEL_ProcessLineToLineEngine& engine, const KEL_ShiftStatusAt& at,
                        const KEL_Header* source, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                        const KEL_DataType* type, unsigned short bits, short shift) {
    KEL_Manager& manager = engine.manager();
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager.status(KEL_ERROR_VERSION_MISMATCH, at.function, at.file, at.version);
        return false;
    }
    // The qualified name runs the base class's own version, not an override. When it fails, no
    // further status is recorded here.
    if (!engine.KEL_ProcessLineToLineEngine::initiate(source, src, dst)) {
        return false;
    }
    unsigned code = KEL_SUCCESS;
    unsigned line = 0;
    if (!kel_shift_source_accepted(*source)) {
        code = KEL_ERROR_NOT_SUPPORTED;
        line = at.source;
    } else if (!is_shift_depth(bits)) {
        code = KEL_ERROR_NOT_SUPPORTED;
        line = at.target_bits;
    } else if (!is_integer(type)) {
        code = KEL_ERROR_NOT_SUPPORTED;
        line = at.target_type;
    } else if (shift < -31 || shift > 31) {
        // Out of range is an invalid parameter, unlike the unsupported formats above. The engines'
        // shift arithmetic depends on this bound.
        code = KEL_ERROR_INVALID_PARAM;
        line = at.shift;
    }
    if (code != KEL_SUCCESS) {
        manager.status(code, at.function, at.file, line);
        return false;
    }
    return true;
}

}  // namespace kel
