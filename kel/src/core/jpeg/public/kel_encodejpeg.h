/*
 * Offers baseline and lossless JPEG coding behind one encoder object. It keeps an option of each
 * kind, plus a pointer of their common base type that option() hands out as the one in force. An
 * engine can also be asked for with an option given for that call.
 */
#pragma once

#include "kel/src/core/jpeg/public/kel_encodejpegoption.h"

namespace kel {

// Codes raw rows as JPEG into blocks: the page compression of the TIFF, PDF and KVD writers.
class KEL_EncodeJPEG : public KEL_Encode {
public:
    explicit KEL_EncodeJPEG(KEL_Manager& manager);
    KEL_EncodeJPEG(KEL_Manager& manager, const KEL_EncodeJPEGOption& option);
    KEL_EncodeJPEG(KEL_Manager& manager, const KEL_EncodeLosslessJPEGOption& option);
    ~KEL_EncodeJPEG() override = default;
    // A member-wise copy would take in_force_ over unchanged and so point at the same option as
    // the source object.
    KEL_EncodeJPEG(const KEL_EncodeJPEG&) = delete;

    static KEL_EncodeJPEG* create(KEL_Manager& manager) {
        return kel_construct<KEL_EncodeJPEG>(manager);
    }
    static KEL_EncodeJPEG* create(KEL_Manager& manager, const KEL_EncodeJPEGOption& option) {
        return kel_construct<KEL_EncodeJPEG>(manager, option);
    }
    static KEL_EncodeJPEG* create(KEL_Manager& manager,
                                  const KEL_EncodeLosslessJPEGOption& option) {
        return kel_construct<KEL_EncodeJPEG>(manager, option);
    }

    // With the option in force.
    KEL_Engine* engine(KEL_Engine* upstream) override;
    // Gives the common base only; quality or precision must be read through the typed getters
    // below.
    const KEL_EncodeOption* option() const override { return in_force_; }
    const KEL_EncodeType* type() const override;
    virtual KEL_Engine* engine(KEL_Engine* upstream, const KEL_EncodeJPEGOption& option);
    virtual KEL_Engine* engine(KEL_Engine* upstream, const KEL_EncodeLosslessJPEGOption& option);

    // Returns the stored baseline option whichever kind is in force; the lossless getter does
    // likewise.
    const KEL_EncodeJPEGOption& jpeg_option() const { return baseline_; }
    const KEL_EncodeLosslessJPEGOption& lossless_jpeg_option() const { return lossless_; }

private:
    // The two option types share just KEL_EncodeOption, which their settings are not part of, so
    // one body reaches them through the template parameter.
    template <class Option>
    KEL_Engine* append_encoder(KEL_Engine* upstream, const Option& option);

    // Declared ahead of the options and therefore initialised first: a constructor may store the
    // address of one of them here, but must not read through it until they are built.
    const KEL_EncodeOption* in_force_;
    KEL_EncodeJPEGOption baseline_;
    KEL_EncodeLosslessJPEGOption lossless_;
};

}  // namespace kel
