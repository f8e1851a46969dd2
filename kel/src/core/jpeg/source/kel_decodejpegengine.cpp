/*
 * Decodes a loaded JPEG stream one output row per execute() call. initiate() checks ratio and
 * stream, takes a share of the codec context held by the JPEG info and sizes the output header and
 * the row buffer. The codec itself is started only in the first execute(), because scale and gray
 * extraction must be set on the context before that. A codec failure ends the run with an error
 * status, and damage the codec can get past is a warning. terminate() lets the shared context go.
 */
#include "kel/src/core/jpeg/public/kel_decodejpegengine.h"

#include <cmath>

#include "kel/src/core/jpeg/public/kel_jpeginfo.h"
#include "kel/src/core/jpeg/public/kel_jpeginfointernal.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

constexpr const char* kInitiate = "KEL_DecodeJPEGEngine::initiate()";

bool is_scale_ratio(std::uint32_t ratio) {
    return ratio == KEL_DecodeJPEGOption::full || ratio == KEL_DecodeJPEGOption::half ||
           ratio == KEL_DecodeJPEGOption::quarter || ratio == KEL_DecodeJPEGOption::eighth;
}

// One byte per component, first component highest: 0x421111 is luminance 4 by 2 with chroma 1 by
// 1. The eight-digit code is four components, all at full resolution.
bool is_any_process_sampling(std::uint32_t s) {
    switch (s) {
        case 0x111111:
        case 0x211111:
        case 0x221111:
        case 0x411111:
        case 0x121111:
        case 0x421111:
        case 0x241111:
        case 0x141111:
        case 0x11111111:
            return true;
        default:
            return false;
    }
}

// Chroma factors above 1 appear here: 0x222121 has luminance 2 by 2 and chroma 2 by 1, so chroma
// is halved down the page only. accepts() takes these codes for non-progressive streams alone.
bool is_sequential_only_sampling(std::uint32_t s) {
    switch (s) {
        case 0x222121:
        case 0x221212:
        case 0x412121:
        case 0x141212:
        case 0x442222:
        case 0x22111122:
            return true;
        default:
            return false;
    }
}

// The codec takes the first component alone only from YCbCr and Lab streams.
bool can_extract_gray(const KEL_ColorType* color) {
    return color == KEL_ColorType::ycbcr() || color == KEL_ColorType::itu_lab() ||
           color == KEL_ColorType::icc_lab();
}

// Rounded to the nearest, and at least 1 as the codec's own output size is: a narrow page
// must not come out 0 samples wide.
std::uint64_t scaled_extent(std::uint64_t extent, double factor) {
    // At an eighth, 101 gives 12.625 and so 13, while 3 gives 0.375, rounds to 0 and is raised to
    // 1. An extent of 0 stays 0.
    const auto scaled =
        static_cast<std::uint64_t>(std::floor(static_cast<double>(extent) / factor + 0.5));
    return scaled == 0 && extent > 0 ? 1 : scaled;
}

// A codec failure the status table maps to no code (a refused allocation the manager never
// saw, a marker inside the data) still ends the job as a failure, never as a short image.
void record_failure(KEL_Manager& manager, int result) {
    // A warning does not count as recorded, and an error already there is kept. That is why
    // regist_error() has to run before this.
    if ((manager.status().ext_code() & KEL_ERROR) == 0) {
        manager.status(result == -1 ? KEL_ERROR_NOT_ENOUGH_MEMORY : KEL_ERROR_INVALID_DATA,
                       "KEL_DecodeJPEGEngine::execute()", __FILE__, __LINE__);
    }
}

}  // namespace

bool KEL_DecodeJPEGEngine::accepts(const KEL_JPEGInfo& info, ScaleRatio ratio,
                                   bool gray_extraction) const {
    if ((info.channels != 1 && info.channels != 3 && info.channels != 4) ||
        info.encode_type() != KEL_EncodeType::jpeg() ||
        info.data_type() != KEL_DataType::u_integer_id || info.internal() == nullptr) {
        return false;
    }
    if (gray_extraction && !can_extract_gray(info.color_type())) {
        return false;
    }
    // Lossless streams return here, so the sampling rules below apply to lossy ones only.
    if (info.is_lossless()) {
        return (info.bits == 8 || info.bits == 16) && ratio == KEL_DecodeJPEGOption::full &&
               !gray_extraction;
    }
    const std::uint32_t s = info.subsampling();
    const bool sampling =
        is_any_process_sampling(s) || (!info.is_progressive() && is_sequential_only_sampling(s));
    // Full size needs no further check; any reduction also has to pass can_do_jpegscale().
    return info.bits == 8 && sampling &&
           (ratio == KEL_DecodeJPEGOption::full || KEL_DecodeJPEGOption::can_do_jpegscale(info));
}

bool KEL_DecodeJPEGEngine::initiate(KEL_InputStorage* storage, const KEL_JPEGInfo& info,
                                    KEL_DstBuffer* dst, ScaleRatio ratio, bool gray_extraction) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, kInitiate, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ReadEngine::initiate(storage, &info, dst)) {
        return false;
    }
    // 256 / ratio is the codec's reduction: only 1, 2, 4 and 8 exist.
    if (!is_scale_ratio(ratio)) {
        // Refused ahead of any division by the ratio: 0 could not be divided by, and 96 would give
        // 2 and pass for half size.
        manager().status(KEL_ERROR_INVALID_PARAM, kInitiate, __FILE__, __LINE__);
        return false;
    }
    if (!accepts(info, ratio, gray_extraction)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kInitiate, __FILE__, __LINE__);
        return false;
    }
    // The share keeps the codec context alive after info is gone; in KEL_DecodeJPEG::engine() info
    // is a local that ends before the first row is decoded.
    shared_internal_ = info.shared_internal();
    internal_ = info.internal();
    ratio_ = ratio;
    gray_extraction_ = gray_extraction;

    KEL_Header& out = output_header();
    out.encode_type(KEL_EncodeType::raw());
    // Integer division, exact for the four ratios that get this far.
    const double factor = 256 / static_cast<std::uint32_t>(ratio);
    out.height = scaled_extent(info.height, factor);
    out.width = scaled_extent(info.width, factor);
    if (gray_extraction) {
        out.channels = 1;
        out.color_type(KEL_ColorType::gray());
    }
    std::uint64_t row = 0;
    // Width and channels must be final by now, since the buffer block is made exactly one output
    // row long.
    return out.row_bytes(row) && dst->block_bytes(row);
}

bool KEL_DecodeJPEGEngine::start_decoding() {
    qvjpeg_info* context = internal_->context();
    qvjpegdec_set_scale_denom(context, 256 / ratio_);
    if (gray_extraction_) {
        qvjpegdec_set_gray_extraction(context, 1);
    }
    // Any result but 1 is registered, yet only 0 and below stop the decoding; a higher one goes
    // on.
    const int started = internal_->decode_start();
    if (started != 1) {
        internal_->regist_error(started, "execute()");
    }
    if (started <= 0) {
        record_failure(manager(), started);
    }
    return started > 0;
}

bool KEL_DecodeJPEGEngine::execute() {
    // rows_ counts calls, so the call after the last row ends the run without a status.
    if (++rows_ > output_header().height) {
        return false;
    }
    unsigned char* row = dst()->get();
    if (row == nullptr) {
        return false;
    }
    // The buffer is already taken at this point, so each failure from here on gives it back with 0
    // bytes.
    if (rows_ == 1 && !start_decoding()) {
        dst()->release(0);
        return false;
    }
    const int result = internal_->decode_process(row);
    if (result <= 0) {
        internal_->regist_error(result, "execute()");
        record_failure(manager(), result);
        dst()->release(0);
        return false;
    }
    // The row is still delivered; only the warning tells that its data was damaged.
    if (result >= 2) {
        manager().status(KEL_WARNING_INVALID_DATA, "KEL_DecodeJPEGEngine::execute()", __FILE__,
                         __LINE__);
    }
    return dst()->release(dst()->block_bytes());
}

bool KEL_DecodeJPEGEngine::terminate() {
    // Cleared before the share is released, so the plain pointer never outlives the context it
    // points to.
    internal_ = nullptr;
    shared_internal_.release();
    return KEL_ReadEngine::terminate();
}

}  // namespace kel
