/*
 * Runs BMP run-length decoding as a row-by-row process engine. initiate() checks the header, sets
 * the output to raw 8-bit indices and sizes the destination block to one row; execute() then has
 * the decoder fill one block per call and maps its result to a status. The decoder keeps its place
 * in the stream between calls, so rows come out strictly in stream order.
 */
#include "kel/src/core/winrle/public/kel_decodewinrleengine.h"

#include "kel/src/core/codec/public/kel_plainobject.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

// Depths 8 and 4 pass with either code, since the code alone picks the decoder.
bool KEL_DecodeWinRLEEngine::check_src_condition(const KEL_Header* header) const {
    const KEL_EncodeType* code = header->encode_type();
    return (code == KEL_EncodeType::win_rle8() || code == KEL_EncodeType::win_rle4()) &&
           header->channels == 1 && (header->bits == 8 || header->bits == 4) &&
           header->data_type() == KEL_DataType::u_integer_id && !header->palette().is_empty() &&
           header->color_type() == KEL_ColorType::s_rgb();
}

bool KEL_DecodeWinRLEEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                      KEL_DstBuffer* dst) {
    static const char* const name = "KEL_DecodeWinRLEEngine::initiate()";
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
    // One output byte per pixel, so a row is width bytes whatever the input depth. The division
    // finds a total above 64 bits without overflowing, and the zero test keeps it from dividing by
    // zero.
    const std::uint64_t row_bytes = header->width;
    if (row_bytes > 0xFFFFFFFFu || (row_bytes != 0 && header->height > UINT64_MAX / row_bytes)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    output_header().bits = 8;
    output_header().encode_type(KEL_EncodeType::raw());
    total_bytes_ = row_bytes * header->height;
    provider_ = KEL_SourceDataProvider::create(manager(), src);
    if (provider_ == nullptr) {
        return false;
    }
    if (header->encode_type() == KEL_EncodeType::win_rle8()) {
        decoder_ = kel_construct_plain<WinRLE8Decoder>(manager(), provider_, row_bytes);
    } else {
        decoder_ = kel_construct_plain<WinRLE4Decoder>(manager(), provider_, row_bytes);
    }
    return decoder_ != nullptr && dst->block_bytes(row_bytes);
}

bool KEL_DecodeWinRLEEngine::execute() {
    static const char* const name = "KEL_DecodeWinRLEEngine::execute()";
    // Also ends an image of zero width or height before decode() is called, which refuses a row
    // length of 0.
    if (bytes_done_ >= total_bytes_) {
        return false;
    }
    unsigned char* row = dst()->get();
    if (row == nullptr) {
        return false;
    }
    const std::int32_t result = decoder_->decode(row);
    // Surplus data costs only a warning: the row is complete and still goes out.
    if (result == WinRLEDecoder::row_done_skipped) {
        manager().status(KEL_WARNING_INVALID_DATA, name, __FILE__, __LINE__);
    } else if (result != WinRLEDecoder::row_done) {
        // Hands the block back with no bytes, so the rows already released stay the whole output.
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        dst()->release(0);
        return false;
    }
    const unsigned long block = dst()->block_bytes();
    bytes_done_ += block;
    return dst()->release(block);
}

bool KEL_DecodeWinRLEEngine::terminate() {
    kel_destroy_plain(manager(), decoder_);
    decoder_ = nullptr;
    kel_destroy(provider_);
    provider_ = nullptr;
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
