#pragma once

#include <cstdint>

#include "kel/src/core/codec/public/kel_decode.h"

namespace kel {

class KEL_JPEGTableInfo;

// How a JPEG stream is decoded: the tables of an abbreviated stream, the codec's restart line
// count and the decoded size.
class KEL_DecodeJPEGOption : public KEL_DecodeOption {
public:
    // The decoded size in 256ths of the stream's size.
    enum ScaleRatio : std::uint32_t { full = 256, half = 128, quarter = 64, eighth = 32 };

    KEL_DecodeJPEGOption(KEL_Manager& manager, const KEL_JPEGTableInfo* table_info = nullptr,
                         unsigned long bitreset = 0, ScaleRatio ratio = full);
    ~KEL_DecodeJPEGOption() override;
    KEL_DecodeJPEGOption(const KEL_DecodeJPEGOption&) = delete;

    static KEL_DecodeJPEGOption* create(KEL_Manager& manager,
                                        const KEL_JPEGTableInfo* table_info = nullptr,
                                        unsigned long bitreset = 0, ScaleRatio ratio = full) {
        return kel_construct<KEL_DecodeJPEGOption>(manager, table_info, bitreset, ratio);
    }

    const KEL_JPEGTableInfo* table_info() const { return table_info_; }
    // Shares the argument's tables (null drops the option's own); false when the option's
    // own table object cannot be made.
    bool table_info(const KEL_JPEGTableInfo* table_info);
    unsigned long bitreset() const { return bitreset_; }
    void bitreset(unsigned long value) { bitreset_ = value; }
    ScaleRatio scale_ratio() const { return ratio_; }
    void scale_ratio(ScaleRatio value) { ratio_ = value; }
    bool copy_from(const KEL_DecodeJPEGOption& other);

    // Whether the codec can decode the stream at a reduced size.
    static bool can_do_jpegscale(const class KEL_JPEGInfo& info);

private:
    KEL_JPEGTableInfo* table_info_ = nullptr;
    unsigned long bitreset_ = 0;
    ScaleRatio ratio_ = full;
};

}  // namespace kel
