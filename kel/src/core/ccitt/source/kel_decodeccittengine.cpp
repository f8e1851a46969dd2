/*
 * Decodes a CCITT page into raw rows, one row for each call of execute. The decoding_ member holds
 * the strip and decoder state between calls; initiate opens it and terminate closes it. A row goes
 * downstream after its decode has succeeded.
 */
#include "kel/src/core/ccitt/public/kel_decodeccittengine.h"

#include "kel/src/core/codec/public/kel_codecengine.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_DecodeCCITTEngine::check_src_condition(const KEL_Header* header) const {
    return kel_ccitt_page_accepted(header);
}

bool KEL_DecodeCCITTEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst, const KEL_Vector<unsigned int>& strips,
                                     unsigned int rows_per_strip) {
    if (!kel_codec_initiate(*this, header, src, dst, "KEL_DecodeCCITTEngine::initiate()")) {
        return false;
    }
    width_ = header->width;
    output_header().encode_type(KEL_EncodeType::raw());
    const bool src_ok = src->block_bytes(manager().default_block_bytes());
    // One output block is one packed row: 203 pixels take 26 bytes.
    const bool dst_ok = dst->block_bytes((width_ + 7) / 8);
    const bool stream_ok = decoding_.open(src, strips, rows_per_strip, header->height);
    return src_ok && dst_ok && stream_ok;
}

bool KEL_DecodeCCITTEngine::execute() {
    if (!decoding_.next_row()) {
        return false;
    }
    unsigned char* row = dst()->get();
    if (row == nullptr) {
        return false;
    }
    // The decoder writes straight into the output block. A false result here ends the page with an
    // error, and the block is not released.
    if (!decoding_.decode([this, row] { return decoding_.decoder->decode(row); })) {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_DecodeCCITTEngine::execute()", __FILE__,
                         __LINE__);
        return false;
    }
    return dst()->release(dst()->block_bytes());
}

bool KEL_DecodeCCITTEngine::terminate() {
    decoding_.close();
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
