/*
 * Holds the choices for decoding a JPEG, among them an optional table object that the option owns.
 * The constructor and copy_from() both pass tables to table_info(), which copies them into the
 * option's own object, so the caller keeps what it passed. The scaling check stands apart and
 * looks only at the image's info.
 */
#include "kel/src/core/jpeg/public/kel_decodejpegoption.h"

#include "kel/src/core/jpeg/public/kel_jpeginfo.h"

namespace kel {

KEL_DecodeJPEGOption::KEL_DecodeJPEGOption(KEL_Manager& manager,
                                           const KEL_JPEGTableInfo* table_info,
                                           unsigned long bitreset, ScaleRatio ratio)
    : KEL_DecodeOption(manager), bitreset_(bitreset), ratio_(ratio) {
    // Without memory for its own table object the option simply has none.
    this->table_info(table_info);
}

KEL_DecodeJPEGOption::~KEL_DecodeJPEGOption() { kel_destroy(table_info_); }

bool KEL_DecodeJPEGOption::table_info(const KEL_JPEGTableInfo* table_info) {
    if (table_info == nullptr) {
        kel_destroy(table_info_);
        // The destructor destroys this pointer too, so it must not keep the old address.
        table_info_ = nullptr;
        return true;
    }
    // An object from an earlier call is reused and overwritten.
    if (table_info_ == nullptr) {
        table_info_ = KEL_JPEGTableInfo::create(manager());
        if (table_info_ == nullptr) {
            return false;
        }
    }
    return table_info_->copy_from(*table_info);
}

bool KEL_DecodeJPEGOption::copy_from(const KEL_DecodeJPEGOption& other) {
    if (&other == this) {
        return true;
    }
    bitreset_ = other.bitreset_;
    table_info(other.table_info_);
    ratio_ = other.ratio_;
    return true;
}

// One mismatch is enough to refuse: an image with 4 channels fails even with 4:4:4 sampling.
bool KEL_DecodeJPEGOption::can_do_jpegscale(const KEL_JPEGInfo& info) {
    const KEL_JPEGTypes::JPEG_SubSampling s = info.subsampling();
    const bool sampling = s == KEL_JPEGTypes::sampling_444 || s == KEL_JPEGTypes::sampling_422 ||
                          s == KEL_JPEGTypes::sampling_420 || s == KEL_JPEGTypes::sampling_411;
    return sampling && !info.is_progressive() && !info.is_non_interleaved() &&
           !info.is_lossless() && (info.channels == 1 || info.channels == 3) && info.bits == 8;
}

}  // namespace kel
