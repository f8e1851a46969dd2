/*
 * Decodes a CCITT page into run lines, one line for each call of execute. Each line is built in
 * place in an output block large enough for the page width, then released at its real length.
 * initiate opens the shared decoding_ state, and terminate closes it.
 */
#include "kel/src/core/ccitt/public/kel_decodeccitttoqvrleengine.h"

#include "kel/src/core/codec/public/kel_codecengine.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_DecodeCCITTToQVRLEEngine::check_src_condition(const KEL_Header* header) const {
    return kel_ccitt_page_accepted(header);
}

bool KEL_DecodeCCITTToQVRLEEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                            KEL_DstBuffer* dst,
                                            const KEL_Vector<unsigned int>& strips,
                                            unsigned int rows_per_strip) {
    if (!kel_codec_initiate(*this, header, src, dst, "KEL_DecodeCCITTToQVRLEEngine::initiate()")) {
        return false;
    }
    output_header().encode_type(KEL_EncodeType::qv_rle());
    const bool src_ok = src->block_bytes(manager().default_block_bytes());
    const bool dst_ok =
        dst->block_bytes(qvccitt_run_buffer_bytes(static_cast<std::uint32_t>(header->width)));
    const bool stream_ok = decoding_.open(src, strips, rows_per_strip, header->height);
    return src_ok && dst_ok && stream_ok;
}

bool KEL_DecodeCCITTToQVRLEEngine::execute() {
    if (!decoding_.next_row()) {
        return false;
    }
    unsigned char* block = dst()->get();
    if (block == nullptr) {
        return false;
    }
    // Blocks are whole 8-byte multiples from the job's memory: aligned for 32-bit values.
    QVRLELine line(reinterpret_cast<std::uint32_t*>(block),
                   static_cast<std::uint32_t>(dst()->block_bytes() / 4));
    // The reset belongs inside the callback: each time decoding_ calls it, the line starts empty
    // and holds no runs of an earlier call.
    if (!decoding_.decode([this, &line] {
            line.reset();
            return decoding_.decoder->decode(line);
        })) {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_DecodeCCITTToQVRLEEngine::execute()",
                         __FILE__, __LINE__);
        return false;
    }
    return dst()->release(std::uint64_t{line.count / 2} * 8);
}

bool KEL_DecodeCCITTToQVRLEEngine::terminate() {
    decoding_.close();
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
