/*
 * Adds the sample layout rules to the multi-input base: the base takes the headers and buffers
 * first, then the layouts are checked through the stored headers. The first input is tested
 * against the supported formats, and each later one only against its neighbour. A failed check
 * records a status and makes initiation return false.
 */
#include "kel/src/core/align/public/kel_alignengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

bool is_integer(const KEL_DataType* type) {
    return type == KEL_DataType::u_integer_id || type == KEL_DataType::s_integer_id;
}

bool same_layout(const KEL_Header& a, const KEL_Header& b) {
    // Only b is tested for raw encoding, because check_src_condition() has already tested the
    // first input.
    return b.encode_type() == KEL_EncodeType::raw() && a.data_type() == b.data_type() &&
           a.bits == b.bits && a.channels == b.channels && a.color_type() == b.color_type() &&
           !(a.palette() != b.palette());
}

}  // namespace

bool KEL_AlignEngine::check_src_condition() const {
    const KEL_Header& first = *src_hdr(0);
    if (first.encode_type() != KEL_EncodeType::raw() || !is_integer(first.data_type()) ||
        !(first.bits == 8 || first.bits == 16 || (first.bits == 1 && first.channels == 1))) {
        return false;
    }
    // Comparing neighbours is enough: if 0 matches 1 and 1 matches 2, all three share the layout
    // accepted for input 0.
    for (unsigned int i = 1; i < src_size(); ++i) {
        if (!same_layout(*src_hdr(i - 1), *src_hdr(i))) {
            return false;
        }
    }
    return true;
}

bool KEL_AlignEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                               const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst) {
    static const char* const name = "KEL_AlignEngine::initiate()";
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
    return true;
}

}  // namespace kel
