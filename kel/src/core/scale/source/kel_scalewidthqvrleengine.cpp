#include "kel/src/core/scale/public/kel_scalewidthqvrleengine.h"

#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"
#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleWidthQVRLEEngine::initiate()";

}  // namespace

bool KEL_ScaleWidthQVRLEEngine::check_src_condition(const KEL_Header* header) const {
    return header->encode_type() == KEL_EncodeType::qv_rle() && header->width <= 0xFFFFFFFFu &&
           header->data_type() == KEL_DataType::u_integer_id && header->bits == 1 &&
           header->channels == 1;
}

bool KEL_ScaleWidthQVRLEEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                         KEL_DstBuffer* dst, unsigned long width) {
    if (!kel_scale_version(manager(), initiate_name) ||
        !KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (width == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // Output runs are 32-bit indexes too, so the target width is held to the source's limit.
    if (!check_src_condition(header) || width > 0xFFFFFFFFu) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    scale = static_cast<double>(width) / static_cast<double>(header->width);
    output_header().width = width;
    src_width = header->width;
    height = header->height;
    const bool block_set =
        dst->block_bytes(KEL_QVRLEBuffer::need_bytes(static_cast<std::uint32_t>(header->width)));
    runs = KEL_QVRLEBuffer::create(manager(), src, header);
    return block_set && runs != nullptr;
}

bool KEL_ScaleWidthQVRLEEngine::terminate() {
    kel_destroy(runs);
    runs = nullptr;
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
