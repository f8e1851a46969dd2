/*
 * Restores samples from differences by running sums modulo 256, one sum per channel. Setup accepts
 * only 8-bit unsigned integer samples and fixes the pixel distance and row length that each later
 * row uses. Rows are independent: every one starts from its own first pixel, and no sum is carried
 * over.
 */
#include "kel/src/wrapper/lzw/public/kel_recoverhorizontaldifferenceengine8.h"

#include <algorithm>
#include <cstring>

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

bool KEL_RecoverHorizontalDifferenceEngine8::check_src_condition(const KEL_Header* header) const {
    return header->bits == 8 && header->data_type() == KEL_DataType::u_integer_id;
}

bool KEL_RecoverHorizontalDifferenceEngine8::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                      KEL_DstBuffer* dst) {
    static const char* const name = "KEL_RecoverHorizontalDifferenceEngine8::initiate()";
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
    distance_ = header->channels;
    row_bytes_ = header->width * header->channels;
    return dst->block_bytes(row_bytes_);
}

bool KEL_RecoverHorizontalDifferenceEngine8::process(const unsigned char* src_row,
                                                     unsigned char* dst_row) {
    // The first pixel has no left neighbour and is copied as it stands. The minimum keeps the copy
    // inside a row shorter than one pixel, such as one of zero width.
    const std::uint64_t d = std::min<std::uint64_t>(distance_, row_bytes_);
    std::memcpy(dst_row, src_row, d);
    if (d == 3) {
        // RGB: the running sums stay in registers.
        unsigned char r = src_row[0], g = src_row[1], b = src_row[2];
        for (std::uint64_t i = 3; i + 2 < row_bytes_; i += 3) {
            // The cast wraps the sum: a red of 250 followed by a difference of 10 gives 260,
            // stored as 4.
            dst_row[i] = r = static_cast<unsigned char>(r + src_row[i]);
            dst_row[i + 1] = g = static_cast<unsigned char>(g + src_row[i + 1]);
            dst_row[i + 2] = b = static_cast<unsigned char>(b + src_row[i + 2]);
        }
        return true;
    }
    for (std::uint64_t i = d; i < row_bytes_; ++i) {
        // The left neighbour is read from the output, already restored, so the order must be
        // ascending: with one channel, 5, 2, 255 becomes 5, 7, 6.
        dst_row[i] = static_cast<unsigned char>(dst_row[i - d] + src_row[i]);
    }
    return true;
}

}  // namespace kel
