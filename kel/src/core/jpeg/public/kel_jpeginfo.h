#pragma once

#include <cstdint>

#include "kel/src/core/jpeg/public/kel_jpegtableinfo.h"
#include "kel/src/core/jpeg/public/kel_jpegtypes.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_formatinfo.h"
#include "kel/src/framework/io/public/kel_sharedpointer.h"

namespace kel {

class KEL_ColorType;
class KEL_JPEGInfoInternal;

// What a JPEG stream's header says. Reading it leaves the codec context positioned after the
// header, and the decode engine continues from that context: a load is the first half of a
// decode.
class KEL_JPEGInfo : public KEL_FormatInfo {
public:
    explicit KEL_JPEGInfo(KEL_Manager& manager);
    ~KEL_JPEGInfo() override = default;

    static KEL_JPEGInfo* create(KEL_Manager& manager) {
        return kel_construct<KEL_JPEGInfo>(manager);
    }

    static const char* const string_;
    const char* string() const override { return string_; }
    // load(storage, "unknown", no tables, 0).
    bool load_info(KEL_InputStorage* storage) override;
    using KEL_FormatInfo::load;
    // Reads the header at the storage's position with a colour hint, the tables of an
    // abbreviated stream (may be null) and the codec's restart line count (0: the height).
    // On failure the storage is back at storage_begin().
    virtual bool load(KEL_InputStorage* storage, const KEL_ColorType* color,
                      const KEL_JPEGTableInfo* table_info, unsigned long bitreset);
    // Refills the descriptor, the flags and the APP segments from the codec context.
    virtual bool update();

    long long storage_begin() const { return storage_begin_; }
    const KEL_JPEGTableInfo& external_table_info() const { return table_info_; }
    bool is_lossless() const;
    bool is_progressive() const;
    bool is_non_interleaved() const;
    KEL_JPEGTypes::JPEG_SubSampling subsampling() const;
    std::uint16_t precision() const;
    bool is_jfif() const { return jfif_; }
    bool is_exif() const { return exif_; }
    bool is_g3fax() const { return g3fax_; }
    bool is_adobe() const { return adobe_; }
    const KEL_Vector<KEL_JPEGTypes::APPSegment>& app_segments() const { return segments_; }

    // The codec context of the last load (null before one).
    KEL_JPEGInfoInternal* internal() const;
    const KEL_SharedPointer<KEL_Object>& shared_internal() const { return internal_; }

protected:
    void loaded_flag(bool value) { loaded(value); }

private:
    KEL_SharedPointer<KEL_Object> internal_;
    long long storage_begin_ = 0;
    KEL_JPEGTableInfo table_info_;
    bool jfif_ = false;
    bool exif_ = false;
    bool g3fax_ = false;
    bool adobe_ = false;
    KEL_Vector<KEL_JPEGTypes::APPSegment> segments_;
};

}  // namespace kel
