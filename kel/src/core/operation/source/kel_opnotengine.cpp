/*
 * Inverts raw unsigned samples by complementing the bytes of each row. initiate has to succeed
 * first: it runs the base class checks, then the format check, and last sets row_bytes_, the
 * length process works through for each row.
 */
#include "kel/src/core/operation/public/kel_opnotengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// For unsigned samples the complement equals the maximum minus the value, as in 255 - 128 = 127 =
// ~128 in 8 bits. That fails for signed samples, and with a palette it would invert indexes, not
// colours.
bool KEL_OpNotEngine::check_src_condition(const KEL_Header* header) const {
    return header->palette().is_empty() && header->data_type() == KEL_DataType::u_integer_id &&
           (header->bits == 1 || header->bits == 8 || header->bits == 16);
}

bool KEL_OpNotEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
    static const char* const name = "KEL_OpNotEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessLineToLineEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    // One output block holds exactly one row.
    return output_header().row_bytes(row_bytes_) && dst->block_bytes(row_bytes_);
}

// Working by bytes suits all three depths and either byte order, since no bit depends on another.
// In 1-bit rows the fill bits after the last pixel are flipped too.
bool KEL_OpNotEngine::process(const unsigned char* src_row, unsigned char* dst_row) {
    const std::uint64_t n = row_bytes_;  // a local: the row stores could alias the member
    for (std::uint64_t i = 0; i < n; ++i) {
        dst_row[i] = static_cast<unsigned char>(~src_row[i]);
    }
    return true;
}

}  // namespace kel
