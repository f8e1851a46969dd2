#include "kel/src/wrapper/z/public/kel_decodeflateengine.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/wrapper/z/source/kel_flatesetup.h"

namespace kel {

bool KEL_DecodeFlateEngine::check_src_condition(const KEL_Header* header) const {
    return kel_flate_accepts(header, KEL_EncodeType::flate());
}

bool KEL_DecodeFlateEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst) {
    static const char* const name = "KEL_DecodeFlateEngine::initiate()";
    std::uint64_t row = 0;
    if (!initiate_flate(*this, header, src, dst, name, row)) {
        return false;
    }
    if (header->height > UINT64_MAX / row) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    output_header().encode_type(KEL_EncodeType::raw());
    if (inflateInit(&stream_) != Z_OK) {
        manager().status(KEL_ERROR, "KEL_DecodeFlateEngine::initiate", __FILE__, __LINE__);
        return false;
    }
    stream_ready_ = true;
    expected_ = row * header->height;
    return src->block_bytes(row) && dst->block_bytes(row);
}

bool KEL_DecodeFlateEngine::execute() {
    static const char* const name = "KEL_DecodeFlateEngine::execute()";
    if (result_ == Z_STREAM_END) {
        return false;
    }
    unsigned long produced = 0;
    bool released = true;
    if (!code_block(&inflate, name, produced, released)) {
        return false;
    }
    produced_ += produced;
    if (produced_ >= expected_) {
        produced -= static_cast<unsigned long>(produced_ - expected_);
        produced_ = expected_;
        result_ = Z_STREAM_END;
    } else if (result_ == Z_STREAM_END) {
        // The stream ended before the plane was full: the rows so far stand, flagged.
        manager().status(KEL_WARNING_INVALID_DATA, name, __FILE__, __LINE__);
    }
    return dst()->release(produced) && released;
}

bool KEL_DecodeFlateEngine::terminate() { return terminate_flate(&inflateEnd); }

}  // namespace kel
