/*
 * Codes raw rows into CCITT data, one row for each call of execute. Rows come from the source
 * buffer, and the encoder in encoding_ takes them one by one. terminate closes encoding_, which
 * warns when the page ended early.
 */
#include "kel/src/core/ccitt/public/kel_encodeccittengine.h"

#include "kel/src/core/ccitt/public/kel_ccittdecoding.h"
#include "kel/src/core/codec/public/kel_codecengine.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_EncodeCCITTEngine::check_src_condition(const KEL_Header* header) const {
    return kel_ccitt_page_accepted(header) && header->encode_type() == input_code();
}

bool KEL_EncodeCCITTEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst) {
    if (!kel_codec_initiate(*this, header, src, dst, "KEL_EncodeCCITTEngine::initiate()")) {
        return false;
    }
    const bool src_ok = src->block_bytes((header->width + 7) / 8);
    const bool dst_ok = dst->block_bytes(manager().default_block_bytes());
    // This opens the stream alone; encoding_.encoder must also be set before the first execute.
    const bool stream_ok = encoding_.open(dst, header->height);
    return src_ok && dst_ok && stream_ok;
}

bool KEL_EncodeCCITTEngine::execute() {
    const unsigned char* row = src()->get(nullptr);
    if (row == nullptr) {
        return false;
    }
    if (!encoding_.encoder->encode(row)) {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_EncodeCCITTEngine::execute()", __FILE__,
                         __LINE__);
        return false;
    }
    // The row is given back after coding, as the encoder reads it in place.
    return src()->release();
}

bool KEL_EncodeCCITTEngine::terminate() {
    encoding_.close("KEL_EncodeCCITTEngine::terminate()");
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
