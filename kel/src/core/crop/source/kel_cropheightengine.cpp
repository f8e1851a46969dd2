/*
 * Lets a band of rows through unchanged, one source block per row. The setup step fixes the band
 * as first_row_ up to but not including end_row_. Each later call moves rows_read_ on by a row:
 * those above the band are discarded, those inside are copied, and the end of the band stops the
 * work.
 */
#include "kel/src/core/crop/public/kel_cropheightengine.h"

#include <algorithm>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_CropHeightEngine::check_src_condition(const KEL_Header* header) const {
    const KEL_DataType* type = header->data_type();
    const unsigned bits = header->bits;
    return header->encode_type() == KEL_EncodeType::raw() &&
           (type == KEL_DataType::u_integer_id || type == KEL_DataType::s_integer_id ||
            type == KEL_DataType::floating_id) &&
           (bits == 1 || bits == 8 || bits == 16 || bits == 32 || bits == 64);
}

bool KEL_CropHeightEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                    KEL_DstBuffer* dst, unsigned long y, unsigned long height) {
    static const char* const name = "KEL_CropHeightEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    if (height == 0 || y >= header->height) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    // With 100 rows, y 90 and height 20, min(20, 10) keeps 10 rows, so the band runs from 90 to
    // 100. The check above keeps y below the image height, so the subtraction cannot wrap.
    kept_rows_ = std::min<std::uint64_t>(height, header->height - y);
    output_header().height = kept_rows_;
    first_row_ = y;
    end_row_ = y + kept_rows_;
    std::uint64_t row = 0;
    return header->row_bytes(row) && src->block_bytes(row) && dst->block_bytes(row);
}

bool KEL_CropHeightEngine::execute() {
    if (rows_read_ < first_row_) {
        ++rows_read_;
        return src()->skip();
    }
    if (rows_read_ >= end_row_) {
        return false;
    }
    unsigned char* row = dst()->get();
    if (row == nullptr) {
        return false;
    }
    // An input that ends early leaves nothing to release: that release reports the fault.
    const bool copied = src()->get(row, nullptr);
    bool written = true;
    if (copied) {
        written = dst()->release(dst()->block_bytes());
        ++rows_read_;
    } else {
        // The destination block is already taken at this point, so it is given back with zero
        // bytes.
        dst()->release(0);
    }
    const bool released = src()->release();
    started_ = true;
    return copied && written && released;
}

bool KEL_CropHeightEngine::skip() {
    if (rows_read_ >= end_row_) {
        return false;
    }
    ++rows_read_;
    // Until a row has been copied, first_row_ moves along too, so the skip costs a row of the band
    // and not one that execute() would discard anyway. With first_row_ 5 and nothing read, one
    // skip() gives rows_read_ 1 and first_row_ 6; execute() then discards rows 1 to 5 and copies
    // row 6.
    if (!started_) {
        ++first_row_;
    }
    return src()->skip();
}

}  // namespace kel
