/*
 * Prepares the codec's encoder for raw image rows, feeds it and turns its results into manager
 * statuses. A caller checks the header, creates a context, initialises it as baseline or lossless,
 * codes rows one at a time until the source has none, and then reports the result of the codec's
 * end. The functions keep no state of their own: manager, context and row source are passed in. A
 * codec result of 1 means success throughout.
 */
#include "kel/src/core/jpeg/source/kel_jpegencodersetup.h"

#include "kel/src/core/jpeg/public/kel_jpegregiststatus.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

// Colour types whose components are coded with a colour difference and chroma sampling.
bool is_color_difference(const KEL_ColorType* color) {
    return color == KEL_ColorType::ycbcr() || color == KEL_ColorType::icc_lab() ||
           color == KEL_ColorType::itu_lab();
}

}  // namespace

// Signed and 16-bit samples pass here, but baseline coding takes unsigned 8-bit ones alone:
// kel_jpeg_init_baseline refuses the others itself, while kel_jpeg_init_lossless makes no such
// check. 65535 is the largest size the 16-bit fields of a JPEG frame header can hold.
bool kel_jpeg_accepts_input(const KEL_Header* header) {
    return header->encode_type() == KEL_EncodeType::raw() &&
           (header->bits == 8 || header->bits == 16) &&
           (header->channels == 1 || header->channels == 3) && header->width <= 65535 &&
           header->height <= 65535 && header->palette().is_empty() &&
           (header->data_type() == KEL_DataType::u_integer_id ||
            header->data_type() == KEL_DataType::s_integer_id);
}

qvjpeg_info* kel_jpeg_create_encoder(KEL_Manager& manager, const qvjpeg_write_funcs& funcs,
                                     const qvjpeg_allocator* allocator, void* user,
                                     const char* text) {
    int error = 1;
    qvjpeg_info* context = qvjpegenc_create_for_writefuncs(&funcs, allocator, user, &error);
    if (context == nullptr) {
        KEL_JPEGRegistStatus::regist_error(manager, error, text);
    }
    return context;
}

bool kel_jpeg_init_baseline(KEL_Manager& manager, qvjpeg_info* context, const KEL_Header* header,
                            const KEL_BaselineJPEGSettings& settings, const char* text) {
    if (header->bits != 8 || header->data_type() != KEL_DataType::u_integer_id) {
        manager.status(KEL_ERROR_NOT_SUPPORTED, text, __FILE__, __LINE__);
        return false;
    }
    const bool difference = is_color_difference(header->color_type());
    std::uint32_t sampling = KEL_JPEGTypes::sampling_444;
    // A sampling the codec has no match for is a warning, not a failure: the converter then leaves
    // 4:4:4 in sampling and coding goes on. Gray and sRGB input skips the lookup and keeps the
    // 4:4:4 set above.
    if (difference && header->channels == 3 &&
        !KEL_JPEGTypesConverter().kel_to_qvjpeg_subsampling(settings.subsampling(), sampling)) {
        manager.status(KEL_WARNING_NOT_SUPPORTED, text, __FILE__, __LINE__);
    }
    int result = qvjpegenc_init(context, header->width, header->height, header->channels,
                                header->bits, sampling, settings.quality());
    // The later calls run only while result is 1, so the first refusal is the one that gets
    // recorded.
    if (result == 1 && settings.optimize()) {
        result = qvjpegenc_set_optimize_ht(context, 1);
    }
    if (result == 1 && !difference) {
        result = qvjpegenc_set_color_difference(context, 0);
    }
    if (result != 1) {
        KEL_JPEGRegistStatus::regist_error(manager, result, text);
        return false;
    }
    return true;
}

bool kel_jpeg_init_lossless(KEL_Manager& manager, qvjpeg_info* context, const KEL_Header* header,
                            const KEL_LosslessJPEGSettings& settings, const char* text) {
    const std::uint16_t bits = header->bits;
    std::uint16_t precision = settings.precision();
    // A precision out of range falls back to the full sample depth. With 16-bit samples a setting
    // of 12 is kept but 8 gives 16; with 8-bit samples 7 is kept but 12 gives 8.
    if (precision < 2 || precision >= bits || (bits == 16 && precision < 9)) {
        precision = bits;
    }
    int result = qvjpegenc_init(context, header->width, header->height, header->channels, precision,
                                KEL_JPEGTypes::sampling_444, 75);
    if (result == 1) {
        result = qvjpegenc_set_lossless(context, settings.optimize() ? 1 : 0, 1, 0);
    }
    if (result != 1) {
        KEL_JPEGRegistStatus::regist_error(manager, result, text);
        return false;
    }
    return true;
}

KEL_JPEGRowStep kel_jpeg_code_row(KEL_Manager& manager, qvjpeg_info* context, KEL_SrcBuffer* src,
                                  const char* text) {
    unsigned long n = 0;
    const unsigned char* row = src->get(&n);
    // No row was taken, so there is none to release, and no status is recorded here.
    if (row == nullptr) {
        return KEL_JPEGRowStep::no_input;
    }
    const int coded = qvjpegenc_process(context, row, n);
    if (coded != 1) {
        KEL_JPEGRegistStatus::regist_error(manager, coded, text);
    }
    // release() stands first so that the row is given back even when the codec refused it; the
    // other way round, && would skip it. A failed release also fails the step, although the row
    // was coded.
    return src->release() && coded == 1 ? KEL_JPEGRowStep::coded : KEL_JPEGRowStep::failed;
}

bool kel_jpeg_report_end(KEL_Manager& manager, int ended, bool complete, bool rows_coded,
                         const char* execute_text, const char* terminate_text) {
    if (complete) {
        if (ended != 1) {
            KEL_JPEGRegistStatus::regist_error(manager, ended, execute_text);
        }
        return ended == 1;
    }
    // If 10 of 40 rows were coded and ended is 1, no warning is recorded, yet the result is still
    // false because the page is incomplete.
    if (ended != 1 || !rows_coded) {
        // The rows coded are all there, but the frame may still declare the full height.
        manager.status(KEL_WARNING_INVALID_DATA, terminate_text, __FILE__, __LINE__);
    }
    return false;
}

}  // namespace kel
