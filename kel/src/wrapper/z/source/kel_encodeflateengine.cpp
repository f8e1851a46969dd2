#include "kel/src/wrapper/z/public/kel_encodeflateengine.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/wrapper/z/source/kel_flatesetup.h"

namespace kel {

bool KEL_EncodeFlateEngine::check_src_condition(const KEL_Header* header) const {
    return kel_flate_accepts(header, KEL_EncodeType::raw());
}

bool KEL_EncodeFlateEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst) {
    std::uint64_t row = 0;
    if (!initiate_flate(*this, header, src, dst, "KEL_EncodeFlateEngine::initiate()", row)) {
        return false;
    }
    rows_ = header->height;
    output_header().encode_type(KEL_EncodeType::flate());
    if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) {
        manager().status(KEL_ERROR, "KEL_EncodeFlateEngine::initiate", __FILE__, __LINE__);
        return false;
    }
    stream_ready_ = true;
    return src->block_bytes(row) && dst->block_bytes(manager().default_block_bytes());
}

void KEL_EncodeFlateEngine::took_input(const unsigned char* block) {
    if (block != nullptr) {
        ++rows_taken_;
    }
    if (rows_taken_ >= rows_) {
        flush_ = Z_FINISH;
    }
}

bool KEL_EncodeFlateEngine::execute() {
    if (flush_ == Z_FINISH && result_ == Z_STREAM_END) {
        return false;
    }
    unsigned long produced = 0;
    bool released = true;
    if (!code_block(&deflate, "KEL_EncodeFlateEngine::execute()", produced, released)) {
        return false;
    }
    return dst()->release(produced) && released;
}

// A stream ended before Z_FINISH answers Z_DATA_ERROR: only a finished one is clean.
bool KEL_EncodeFlateEngine::terminate() { return terminate_flate(&deflateEnd); }

}  // namespace kel
