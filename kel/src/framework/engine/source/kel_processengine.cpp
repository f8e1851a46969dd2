/*
 * Joins the input and output halves of engines into the common kinds: transforms, row-by-row
 * transforms, analysis and the forms with many inputs. Each initiate() chains its halves with &&,
 * so a later half is set up only after the earlier one succeeded. The terminate() methods run both
 * halves whatever the first returns, and pass created() on to decide whether the readers are
 * destroyed. A row engine's execute() borrows one input row and one output row, calls process()
 * and releases both.
 */
#include "kel/src/framework/engine/public/kel_processengine.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_ProcessEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
    return KEL_BufferOutputEngine::initiate(header, dst) &&
           KEL_BufferInputEngine::initiate(header, src);
}

bool KEL_ProcessEngine::terminate() {
    const bool input = KEL_BufferInputEngine::terminate(created());
    const bool output = KEL_BufferOutputEngine::terminate();
    return input && output;
}

bool KEL_ProcessLineToLineEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                           KEL_DstBuffer* dst) {
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (header->encode_type() != KEL_EncodeType::raw()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_ProcessLineToLineEngine::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    std::uint64_t row = 0;
    // The reader is set to blocks of exactly one row, because execute() takes whatever get()
    // returns as a whole input row. Other encodings are turned away above for that reason.
    return header->row_bytes(row) && src->block_bytes(row);
}

bool KEL_ProcessLineToLineEngine::execute() {
    const KEL_Header& out = output_header();
    if (rows_ >= out.height) {
        return false;
    }
    const unsigned char* in_row = src()->get(nullptr);
    if (in_row == nullptr) {
        return false;
    }
    unsigned char* out_row = dst()->get();
    if (out_row == nullptr) {
        // The input row is already held at this point, so leaving without this release would keep
        // it locked.
        src()->release();
        return false;
    }
    std::uint64_t out_bytes = 0;
    const bool processed = out.row_bytes(out_bytes) && process(in_row, out_row);
    // If process() fails, zero bytes are committed and its unfinished row does not enter the
    // output. Both blocks are released either way before the results are combined.
    const bool written = dst()->release(processed ? out_bytes : 0);
    const bool released = src()->release();
    ++rows_;
    return processed && written && released;
}

bool KEL_ProcessLineToLineWSEngine::skip() {
    if (rows_ >= output_header().height) {
        return false;
    }
    // rows_ is shared with execute(), so skipped and processed rows together stop at the output
    // height.
    ++rows_;
    return src()->skip();
}

bool KEL_AnalyzeEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src) {
    return KEL_Engine::initiate() && KEL_BufferInputEngine::initiate(header, src);
}

bool KEL_MultiInputProcessEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                           const KEL_Vector<KEL_SrcBuffer*>& srcs,
                                           KEL_DstBuffer* dst) {
    // headers[0] is used for the output side, so an empty list must be turned away before it is
    // indexed.
    if (headers.empty()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MultiInputProcessEngine::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    return KEL_BufferOutputEngine::initiate(headers[0], dst) &&
           KEL_NBuffersInputEngine::initiate(headers, srcs);
}

bool KEL_MultiInputProcessEngine::terminate() {
    const bool inputs = KEL_NBuffersInputEngine::terminate(created());
    const bool output = KEL_BufferOutputEngine::terminate();
    return inputs && output;
}

bool KEL_MultiInputAnalyzeEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                           const KEL_Vector<KEL_SrcBuffer*>& srcs) {
    return KEL_Engine::initiate() && KEL_NBuffersInputEngine::initiate(headers, srcs);
}

}  // namespace kel
