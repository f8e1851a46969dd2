/*
 * Reads the header of a JPEG stream and presents it as general image attributes. Loading notes the
 * storage position, lets an internal object open the stream with the codec, and then copies size,
 * depth, colour type, format marks and application markers into this object. The internal object
 * stays alive afterwards, because the lossless, progressive, interleaving, sampling and precision
 * queries ask it directly. A load that fails after the storage check puts the storage back where
 * it was.
 */
#include "kel/src/core/jpeg/public/kel_jpeginfo.h"

#include "kel/src/core/jpeg/public/kel_jpeginfointernal.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

namespace {

// The colour type of the codec's output colour code; null for "not decided".
const KEL_ColorType* color_of_code(std::uint32_t code) {
    // The numbers match what KEL_JPEGTypesConverter gives for the same colour types. The null for
    // 99999 makes update() choose by channel count, while a code not listed here gives the unknown
    // type and skips that choice.
    switch (code) {
        case 1:
            return KEL_ColorType::s_rgb();
        case 2:
            return KEL_ColorType::ycbcr();
        case 3:
            return KEL_ColorType::itu_lab();
        case 4:
            return KEL_ColorType::gray();
        case 5:
            return KEL_ColorType::gray_reverse();
        case 6:
            return KEL_ColorType::lstar();
        case 7:
            return KEL_ColorType::cmyk();
        case 8:
            return KEL_ColorType::cmy();
        case 9:
            return KEL_ColorType::icc_lab();
        case 99999:
            return nullptr;
        default:
            return KEL_ColorType::unknown();
    }
}

}  // namespace

const char* const KEL_JPEGInfo::string_ = "jpeg";

KEL_JPEGInfo::KEL_JPEGInfo(KEL_Manager& manager)
    : KEL_FormatInfo(manager), table_info_(manager), segments_(manager) {}

// The cast is unchecked, so internal_ may hold nothing but a KEL_JPEGInfoInternal. The result is
// null before a load, and callers test for that.
KEL_JPEGInfoInternal* KEL_JPEGInfo::internal() const {
    return static_cast<KEL_JPEGInfoInternal*>(internal_.get());
}

bool KEL_JPEGInfo::load_info(KEL_InputStorage* storage) {
    return load(storage, KEL_ColorType::unknown(), nullptr, 0);
}

// The loaded mark is dropped first, so a failure at a later step leaves this object unloaded.
// After success the storage stays where the header reading left it.
bool KEL_JPEGInfo::load(KEL_InputStorage* storage, const KEL_ColorType* color,
                        const KEL_JPEGTableInfo* table_info, unsigned long bitreset) {
    loaded(false);
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_JPEGInfo::load()", __FILE__, __LINE__);
        return false;
    }
    storage_begin_ = storage->position();
    segments_.clear();
    // The old context goes before the new one reads: both would hold the storage.
    internal_.release();
    // A table object that holds no tables is treated like none: the codec gets an empty pointer
    // and table_info_ is left alone.
    const bool with_tables = table_info != nullptr && table_info->internal();
    const KEL_SharedPointer<KEL_Object> no_tables;
    internal_ = KEL_SharedPointer<KEL_Object>(KEL_JPEGInfoInternal::create(
        manager(), storage, color, with_tables ? table_info->internal() : no_tables, bitreset));
    if (with_tables) {
        table_info_.copy_from(*table_info);
    }
    if (internal_ && update()) {
        // A width of zero is refused, but a height of zero passes, as JPEG lets a frame leave its
        // height open until a later marker gives it.
        if (width != 0) {
            loaded(true);
            return true;
        }
        manager().status(KEL_ERROR_INVALID_ATTRIBUTE, "KEL_JPEGInfo::load()", __FILE__, __LINE__);
    }
    storage->move_from_begin(storage_begin_);
    return false;
}

// Attributes are overwritten one after another, so a failure at the markers leaves the new size
// and colour in place; load() then reports failure and the loaded mark stays off.
bool KEL_JPEGInfo::update() {
    const KEL_JPEGInfoInternal* in = internal();
    if (in == nullptr) {
        return false;
    }
    width = in->width();
    height = in->height();
    channels = in->channels();
    bits = in->bits();
    const KEL_ColorType* color = color_of_code(in->color_type());
    // The codec could not name the colour, so the channel count decides: 4 gives CMYK, 1 gives
    // gray, and 3 gives sRGB for a lossless stream but YCbCr otherwise.
    if (color == nullptr) {
        switch (channels) {
            case 4:
                color = KEL_ColorType::cmyk();
                break;
            case 3:
                color = in->is_lossless() ? KEL_ColorType::s_rgb() : KEL_ColorType::ycbcr();
                break;
            case 1:
                color = KEL_ColorType::gray();
                break;
            default:
                manager().status(KEL_ERROR_INVALID_ATTRIBUTE, "KEL_JPEGInfo::update()", __FILE__,
                                 __LINE__);
                break;
        }
    }
    if (color != nullptr) {
        color_type(color);
    }
    encode_type(KEL_EncodeType::jpeg());
    data_type(KEL_DataType::u_integer_id);
    jfif_ = in->is_jfif_format();
    exif_ = in->is_exif_format();
    g3fax_ = in->is_g3fax_format();
    adobe_ = in->is_adobe_format();
    segments_.clear();
    const std::uint64_t n = in->get_n_app_markers();
    for (std::uint64_t i = 0; i < n; ++i) {
        const qvjpeg_app_marker* marker = in->get_app_marker(i);
        // One unreadable marker, or a list that cannot grow, fails the whole update, so a loaded
        // object has its full set of segments.
        if (marker == nullptr ||
            !segments_.push_back({marker->marker, marker->length, marker->data})) {
            return false;
        }
    }
    return true;
}

// False means either "not lossless" or "nothing loaded"; the two queries below answer in the same
// way.
bool KEL_JPEGInfo::is_lossless() const {
    return internal() != nullptr && internal()->is_lossless();
}

bool KEL_JPEGInfo::is_progressive() const {
    return internal() != nullptr && internal()->is_progressive();
}

bool KEL_JPEGInfo::is_non_interleaved() const {
    return internal() != nullptr && internal()->is_non_interleaved();
}

// Without a loaded stream the answer is 4:2:2, not an error value, so check that a load succeeded
// before relying on it.
KEL_JPEGTypes::JPEG_SubSampling KEL_JPEGInfo::subsampling() const {
    return internal() != nullptr ? internal()->subsampling() : KEL_JPEGTypes::sampling_422;
}

// Zero stands for "nothing loaded". This is the codec's stored bit count, which is asked for
// separately from the output depth that update() puts in bits.
std::uint16_t KEL_JPEGInfo::precision() const {
    return internal() != nullptr ? internal()->bits_stored() : 0;
}

}  // namespace kel
