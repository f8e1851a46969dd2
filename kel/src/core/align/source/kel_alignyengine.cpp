/*
 * Copies the inputs to the output one row per call, finishing each input before it turns to the
 * next. Initiation checks the widths, sets every block to one row and sums the heights. After
 * that, execute() keeps its place in the current input's index, its height and the number of its
 * rows already copied.
 */
#include "kel/src/core/align/public/kel_alignyengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_AlignYEngine::check_src_condition() const {
    for (unsigned int i = 1; i < src_size(); ++i) {
        if (src_hdr(i - 1)->width != src_hdr(i)->width) {
            return false;
        }
    }
    return true;
}

bool KEL_AlignYEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst) {
    static const char* const name = "KEL_AlignYEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_AlignEngine::initiate(headers, srcs, dst)) {
        return false;
    }
    current_ = 0;
    current_rows_ = src_hdr(0)->height;
    rows_copied_ = 0;
    // Layout differences have already been refused by the base, so a failure here is about width.
    if (!check_src_condition()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    return set_block_sizes(dst);
}

bool KEL_AlignYEngine::set_block_sizes(KEL_DstBuffer* dst) {
    std::uint64_t height = 0;
    for (unsigned int i = 0; i < src_size(); ++i) {
        std::uint64_t row = 0;
        if (!src_hdr(i)->row_bytes(row) || !src(i)->block_bytes(row)) {
            return false;
        }
        height += src_hdr(i)->height;
        // An unsigned sum that wrapped is smaller than the value just added: 2^64 - 1 plus 2 gives
        // 1.
        if (height < src_hdr(i)->height) {
            manager().status(KEL_ERROR_INVALID_PARAM, "KEL_AlignYEngine::initiate()", __FILE__,
                             __LINE__);
            return false;
        }
    }
    output_header().height = height;
    std::uint64_t row = 0;
    return output_header().row_bytes(row) && dst->block_bytes(row);
}

bool KEL_AlignYEngine::execute() {
    if (rows_copied_ == current_rows_) {
        // With heights 3 and 5, the fourth call moves on to input 1 and the ninth returns false.
        // current_ then stays at src_size(), and the first test keeps later calls from raising it
        // or reading past the last input.
        if (current_ >= src_size() || ++current_ >= src_size()) {
            return false;
        }
        current_rows_ = src_hdr(current_)->height;
        rows_copied_ = 0;
    }
    unsigned char* row = dst()->get();
    if (row == nullptr) {
        return false;
    }
    KEL_SrcBuffer* reader = src(current_);
    unsigned long bytes = 0;
    if (!reader->get(row, &bytes)) {
        // The output block is already held at this point, so it is given back with no bytes
        // written.
        dst()->release(0);
        return false;
    }
    if (!reader->release()) {
        dst()->release(0);
        return false;
    }
    ++rows_copied_;
    return dst()->release(dst()->block_bytes());
}

}  // namespace kel
