/*
 * Sets up and tears down height scaling for qv_rle images: initiate() checks the source, sets the
 * ratio and output height, then has the source stored through run_buffer, which terminate()
 * destroys.
 */
#include "kel/src/core/scale/public/kel_scaleheightqvrleengine.h"

#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"
#include "kel/src/core/scale/source/kel_scaleqvrle.h"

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
    if (!kel_scale_qvrle_begin(*this, header, src, dst, height, {initiate_name, __FILE__, __LINE__},
                               [this](const KEL_Header& h) { return check_src_condition(&h); })) {
        return false;
    }
    // Source rows per output row; the casts keep the fraction, so 100 rows to 40 gives 2.5 and not
    // 2.
    ratio = static_cast<double>(header->height) / static_cast<double>(height);
    dst_height = height;
    // Only the output header takes the new height; header keeps the source height for the store
    // below.
    output_header().height = height;
    return kel_scale_qvrle_store(manager(), *header, src, dst, run_buffer);
}

bool KEL_ScaleHeightQVRLEEngine::terminate() {
    kel_destroy(run_buffer);
    run_buffer = nullptr;
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
