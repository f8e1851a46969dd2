#include "kel/src/core/scale/public/kel_scaleheightqvrleengine.h"

#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"
#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleHeightQVRLEEngine::initiate()";

}  // namespace

bool KEL_ScaleHeightQVRLEEngine::check_src_condition(const KEL_Header* header) const {
    return header->encode_type() == KEL_EncodeType::qv_rle() &&
           header->data_type() == KEL_DataType::u_integer_id && header->bits == 1 &&
           header->channels == 1;
}

bool KEL_ScaleHeightQVRLEEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                          KEL_DstBuffer* dst, unsigned long height) {
    if (!kel_scale_version(manager(), initiate_name) ||
        !KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (height == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    ratio = static_cast<double>(header->height) / static_cast<double>(height);
    dst_height = height;
    output_header().height = height;
    // A width of 2^32 or more is refused by the line store.
    const bool block_set =
        dst->block_bytes(KEL_QVRLEBuffer::need_bytes(static_cast<std::uint32_t>(header->width)));
    run_buffer = KEL_QVRLEBuffer::create(manager(), src, header);
    return block_set && run_buffer != nullptr;
}

bool KEL_ScaleHeightQVRLEEngine::terminate() {
    kel_destroy(run_buffer);
    run_buffer = nullptr;
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
