/*
 * Cuts rows of integer or floating samples of 8 to 64 bits with one copy per row. The base class
 * sets the offset and length used by the copy, so setup has to succeed before any row is
 * processed.
 */
#include "kel/src/core/crop/public/kel_cropwidth8xnbitsengine.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_CropWidth8xNBitsEngine::check_src_condition(const KEL_Header* header) const {
    const KEL_DataType* type = header->data_type();
    const unsigned bits = header->bits;
    return (type == KEL_DataType::u_integer_id || type == KEL_DataType::s_integer_id ||
            type == KEL_DataType::floating_id) &&
           (bits == 8 || bits == 16 || bits == 32 || bits == 64);
}

bool KEL_CropWidth8xNBitsEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                          KEL_DstBuffer* dst, unsigned long x,
                                          unsigned long width) {
    static const char* const name = "KEL_CropWidth8xNBitsEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_CropWidthEngine::initiate(header, src, dst, x, width)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool KEL_CropWidth8xNBitsEngine::process(const unsigned char* src_row, unsigned char* dst_row) {
    // Samples fill whole bytes, so no bits need shifting or masking. For three 8-bit channels, x
    // 10 and 5 kept columns, 15 bytes are copied from offset 30; at 16 bits it is 30 bytes from
    // offset 60.
    std::memcpy(dst_row, src_row + src_offset_, dst_row_bytes_);
    return true;
}

}  // namespace kel
