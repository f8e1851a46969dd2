/*
 * Prepares a width change on run-length coded bilevel rows, working on runs instead of pixels.
 * initiate() has the source and target checked, records the scale and dimensions, announces the
 * new width in the output header and sets up the run storage, which terminate() destroys.
 */
#include "kel/src/core/scale/public/kel_scalewidthqvrleengine.h"

#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"
#include "kel/src/core/scale/source/kel_scaleqvrle.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleWidthQVRLEEngine::initiate()";

}  // namespace

// Accepts only single-channel, 1-bit unsigned data in this encoding, with a width that fits a
// 32-bit run index.
bool KEL_ScaleWidthQVRLEEngine::check_src_condition(const KEL_Header* header) const {
    return header->encode_type() == KEL_EncodeType::qv_rle() && header->width <= 0xFFFFFFFFu &&
           header->data_type() == KEL_DataType::u_integer_id && header->bits == 1 &&
           header->channels == 1;
}

bool KEL_ScaleWidthQVRLEEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                         KEL_DstBuffer* dst, unsigned long width) {
    // Output runs are 32-bit indexes too, so the target width is held to the source's limit.
    const auto accepts = [this, width](const KEL_Header& h) {
        return check_src_condition(&h) && width <= 0xFFFFFFFFu;
    };
    if (!kel_scale_qvrle_begin(*this, header, src, dst, width, {initiate_name, __FILE__, __LINE__},
                               accepts)) {
        return false;
    }
    // Output pixels per source pixel, so 200 -> 50 gives 0.25; the coverage engines keep the
    // inverse of this.
    scale = static_cast<double>(width) / static_cast<double>(header->width);
    output_header().width = width;
    src_width = header->width;
    height = header->height;
    return kel_scale_qvrle_store(manager(), *header, src, dst, runs);
}

bool KEL_ScaleWidthQVRLEEngine::terminate() {
    kel_destroy(runs);
    runs = nullptr;
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
