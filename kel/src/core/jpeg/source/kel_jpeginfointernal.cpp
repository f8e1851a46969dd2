/*
 * Owns one decoding context of the codec and answers questions about the stream it has opened.
 * Initiation starts the codec, keeps a reference to any shared tables, creates the context over
 * the storage and reads the header; termination undoes this in reverse. The accessors and the two
 * decode steps pass straight through to the context, so they need a successful initiation first.
 * Failures go through one function that rewrites a result and adds the class name before recording
 * it.
 */
#include "kel/src/core/jpeg/public/kel_jpeginfointernal.h"

#include <cstring>

#include "kel/src/core/jpeg/public/kel_jpegregiststatus.h"
#include "kel/src/core/jpeg/public/kel_jpegtableinfointernal.h"
#include "kel/src/core/jpeg/public/kel_jpegtypes.h"
#include "kel/src/core/jpeg/public/kel_qvjpeglock.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_JPEGInfoInternal* KEL_JPEGInfoInternal::create(KEL_Manager& manager, KEL_InputStorage* storage,
                                                   const KEL_ColorType* color,
                                                   const KEL_SharedPointer<KEL_Object>& tables,
                                                   unsigned long bitreset) {
    return KEL_ObjectCreator<KEL_JPEGInfoInternal>::create(manager, storage, color, tables,
                                                           bitreset);
}

bool KEL_JPEGInfoInternal::initiate(KEL_InputStorage* storage, const KEL_ColorType* color,
                                    const KEL_SharedPointer<KEL_Object>& tables,
                                    unsigned long bitreset) {
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_JPEGInfoInternal::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // The codec start is process-wide and has to be paired with an end. codec_started_ is set
    // before the header is read, so that terminate() also pairs the start when get_jpeginfo()
    // fails.
    kel_qvjpeg_locked_init(allocator(), this);
    codec_started_ = true;
    // This must come before get_jpeginfo(), which takes the codec's table context from tables_.
    tables_ = tables;
    return get_jpeginfo(storage, color, bitreset);
}

bool KEL_JPEGInfoInternal::get_jpeginfo(KEL_InputStorage* storage, const KEL_ColorType* color,
                                        unsigned long bitreset) {
    storage_ = storage;
    // The context gets this object as its user pointer and reads through the functions passed
    // here, so the object must outlive the context.
    const qvjpeg_read_funcs funcs = read_funcs(true);
    int error = 1;
    context_ = qvjpegdec_create_for_readfuncs(&funcs, allocator(), this, &error);
    if (context_ == nullptr) {
        regist_error(error, "get_jpeginfo()");
        return false;
    }
    // This is a borrowed pointer into the object that tables_ holds; the reference in tables_
    // keeps it valid. Null means the stream has to bring its own tables.
    qvjpeg_info* table_context =
        tables_ ? static_cast<KEL_JPEGTableInfoInternal*>(tables_.get())->tables() : nullptr;
    const int header = qvjpegdec_init(
        context_, KEL_JPEGTypesConverter().kel_to_qvjpeg_colortype(color), 0, table_context);
    // Results above zero other than 1 are warnings: 3, for example, is recorded as invalid data
    // and reading goes on. Zero and negative results end the initiation.
    if (header != 1) {
        regist_error(header, "get_jpeginfo()");
        if (header <= 0) {
            return false;
        }
    }
    // With both conversions off, the output colour and channel count that update() reads are those
    // of rows without gray extraction or a change from YCbCr to RGB.
    qvjpegdec_set_gray_extraction(context_, 0);
    qvjpegdec_set_ycc_to_rgb(context_, 0);
    // The codec counts restart lines in 32 bits; a larger count can only mean "none".
    qvjpegdec_set_bitreset(context_,
                           bitreset > 0x7FFFFFFFu ? 0 : static_cast<std::int32_t>(bitreset));
    // A denominator of 1 asks for full size, with no reduction.
    const int scale = qvjpegdec_set_scale_denom(context_, 1);
    if (scale <= 0) {
        regist_error(scale, "get_jpeginfo()");
        return false;
    }
    return true;
}

// The context goes first, since it was set up with the table context that tables_ keeps alive, and
// the codec's own end comes last. Clearing context_ and codec_started_ keeps a repeated call from
// ending the same context or start twice.
bool KEL_JPEGInfoInternal::terminate() {
    qvjpegdec_end(context_);
    context_ = nullptr;
    tables_.release();
    if (codec_started_) {
        kel_qvjpeg_locked_end(allocator(), this);
        codec_started_ = false;
    }
    return true;
}

std::uint16_t KEL_JPEGInfoInternal::width() const { return qvjpeg_get_width(context_); }
std::uint16_t KEL_JPEGInfoInternal::height() const { return qvjpeg_get_height(context_); }
std::uint16_t KEL_JPEGInfoInternal::channels() const {
    return static_cast<std::uint16_t>(qvjpegdec_get_out_channels(context_));
}
// This is the depth of the decoded output and becomes the header's bits; bits_stored() below is a
// separate codec value, used for the precision.
std::uint16_t KEL_JPEGInfoInternal::bits() const {
    return static_cast<std::uint16_t>(qvjpegdec_get_bits(context_));
}
std::uint16_t KEL_JPEGInfoInternal::bits_stored() const {
    return static_cast<std::uint16_t>(qvjpeg_get_bits_stored(context_));
}
std::uint16_t KEL_JPEGInfoInternal::x_resolution() const {
    return static_cast<std::uint16_t>(qvjpegdec_get_x_resolution(context_));
}
std::uint16_t KEL_JPEGInfoInternal::y_resolution() const {
    return static_cast<std::uint16_t>(qvjpegdec_get_y_resolution(context_));
}
std::uint32_t KEL_JPEGInfoInternal::color_type() const {
    return qvjpegdec_get_out_cspace(context_);
}
// Streams of other than three or four components count as 4:4:4.
std::uint32_t KEL_JPEGInfoInternal::subsampling() const {
    const std::uint64_t n = qvjpegdec_get_channels(context_);
    return n == 3 || n == 4 ? qvjpegdec_get_subsampling(context_) : KEL_JPEGTypes::sampling_444;
}
std::uint32_t KEL_JPEGInfoInternal::resolution_unit() const {
    return qvjpegdec_get_resolution_unit(context_);
}
bool KEL_JPEGInfoInternal::is_progressive() const {
    return qvjpegdec_is_progressive(context_) != 0;
}
bool KEL_JPEGInfoInternal::is_non_interleaved() const {
    return qvjpegdec_is_non_interleaved(context_) != 0;
}
bool KEL_JPEGInfoInternal::is_lossless() const { return qvjpegdec_is_lossless(context_) != 0; }
std::uint64_t KEL_JPEGInfoInternal::get_n_app_markers() const {
    return qvjpegdec_get_n_app_markers(context_);
}
const qvjpeg_app_marker* KEL_JPEGInfoInternal::get_app_marker(std::uint64_t index) const {
    return qvjpegdec_get_app_marker(context_, index);
}

// Looks for an application marker of the given number whose data begins with mark. The caller must
// pass a minimum no smaller than length, because that test alone keeps memcmp inside the segment.
// With "Exif", 4 bytes are compared and 6 required, so a 5-byte segment is passed over.
// Non-matching segments do not end the search, so Exif is found even if another 0xE1 segment comes
// first.
bool KEL_JPEGInfoInternal::has_mark(std::uint32_t marker, const char* mark, std::uint64_t length,
                                    std::uint16_t minimum) const {
    const std::uint64_t n = get_n_app_markers();
    for (std::uint64_t i = 0; i < n; ++i) {
        const qvjpeg_app_marker* segment = get_app_marker(i);
        if (segment != nullptr && segment->marker == marker && segment->length >= minimum &&
            segment->data != nullptr && std::memcmp(segment->data, mark, length) == 0) {
            return true;
        }
    }
    return false;
}

// The terminating zero of "JFIF" and "G3FAX" is part of the mark.
bool KEL_JPEGInfoInternal::is_jfif_format() const { return has_mark(0xE0, "JFIF", 5, 5); }
bool KEL_JPEGInfoInternal::is_g3fax_format() const { return has_mark(0xE1, "G3FAX", 6, 10); }
bool KEL_JPEGInfoInternal::is_exif_format() const { return has_mark(0xE1, "Exif", 4, 6); }
bool KEL_JPEGInfoInternal::is_adobe_format() const { return has_mark(0xEE, "Adobe", 5, 12); }

// The codec's result comes back as it is and no status is recorded, here or in decode_process();
// the caller has to check it and report it.
int KEL_JPEGInfoInternal::decode_start() { return qvjpegdec_start(context_); }

int KEL_JPEGInfoInternal::decode_process(unsigned char* row) {
    return qvjpegdec_process(context_, row);
}

// An I/O result, -11, is turned into -3, so it is recorded as invalid data instead of an I/O
// error. Other results keep their usual status.
void KEL_JPEGInfoInternal::regist_error(int result, const char* method) const {
    KEL_JPEGRegistStatus::regist_error(manager(), result == -11 ? -3 : result,
                                       "KEL_JPEGInfoInternal::", method);
}

}  // namespace kel
