/*
 * Passes the encoded blocks of several 1-bit QV RLE inputs on as one stream, without decoding
 * them. initiate() checks that the inputs agree, adds up their heights and gives both sides one
 * block size. Each execute() then moves one block, with current_ marking the input being read and
 * only ever going forward.
 */
#include "kel/src/core/tiff/public/kel_alignyqvrleengine.h"

#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_AlignYQVRLEEngine::initiate()";

}  // namespace

bool KEL_AlignYQVRLEEngine::check_src_condition() const {
    for (unsigned int i = 0; i < src_size(); ++i) {
        const KEL_Header* header = src_hdr(i);
        if (header->encode_type() != KEL_EncodeType::qv_rle() ||
            header->data_type() != KEL_DataType::u_integer_id || header->bits != 1) {
            return false;
        }
        // Comparing each input with the one before it is enough to make all widths and palettes
        // equal. Heights are free to differ, since initiate() adds them.
        if (i > 0 && (header->width != src_hdr(i - 1)->width ||
                      !(header->palette() == src_hdr(i - 1)->palette()))) {
            return false;
        }
    }
    return true;
}

bool KEL_AlignYQVRLEEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                     const KEL_Vector<KEL_SrcBuffer*>& srcs,
                                     KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, initiate_name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_MultiInputProcessEngine::initiate(headers, srcs, dst)) {
        return false;
    }
    if (!check_src_condition()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    std::uint64_t height = 0;
    for (unsigned int i = 0; i < src_size(); ++i) {
        height += src_hdr(i)->height;
        // An unsigned sum that wraps ends up smaller than the value just added: 2^64 - 1 plus 2
        // gives 1, which is below 2.
        if (height < src_hdr(i)->height) {
            manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
            return false;
        }
    }
    output_header().height = height;
    current_ = 0;
    inputs_ = src_size();
    return set_block_sizes(dst);
}

bool KEL_AlignYQVRLEEngine::set_block_sizes(KEL_DstBuffer* dst) {
    // The first input's block size is set on the output and on every reader, because execute() has
    // a reader copy straight into an output block.
    const unsigned long block = src(0)->block_bytes();
    if (!dst->block_bytes(block)) {
        return false;
    }
    for (unsigned int i = 0; i < src_size(); ++i) {
        if (!src(i)->block_bytes(block)) {
            manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
            return false;
        }
    }
    return true;
}

bool KEL_AlignYQVRLEEngine::execute() {
    unsigned char* block = dst()->get();
    if (block == nullptr) {
        return false;
    }
    // An exhausted input hands over to the next one within the same step: an empty block
    // would read as the end of the stream to a consumer of the lines.
    while (current_ < inputs_) {
        KEL_SrcBuffer* reader = src(current_);
        unsigned long bytes = 0;
        if (reader->get(block, &bytes)) {
            if (!reader->release()) {
                // The output block taken above is given back with no bytes before the step fails.
                dst()->release(0);
                return false;
            }
            return dst()->release(bytes);
        }
        // With inputs of two blocks and one block, the third step finds input 0 at its end, moves
        // on and delivers input 1's block. The fourth step runs out of inputs.
        ++current_;
    }
    dst()->release(0);
    return false;
}

}  // namespace kel
