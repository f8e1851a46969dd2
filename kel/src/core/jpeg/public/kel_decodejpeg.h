#pragma once

#include "kel/src/core/jpeg/public/kel_decodejpegoption.h"

namespace kel {

class KEL_InputStorage;
class KEL_JPEGInfo;

// Decodes the JPEG byte stream of an upstream engine (a device page, a TIFF strip).
class KEL_DecodeJPEG : public KEL_Decode {
public:
    explicit KEL_DecodeJPEG(KEL_Manager& manager) : KEL_Decode(manager), option_(manager) {}
    KEL_DecodeJPEG(KEL_Manager& manager, const KEL_DecodeJPEGOption& option)
        : KEL_Decode(manager), option_(manager) {
        option_.copy_from(option);
    }
    ~KEL_DecodeJPEG() override = default;

    static KEL_DecodeJPEG* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeJPEG>(manager);
    }
    static KEL_DecodeJPEG* create(KEL_Manager& manager, const KEL_DecodeJPEGOption& option) {
        return kel_construct<KEL_DecodeJPEG>(manager, option);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override { return engine(upstream, option_); }
    const KEL_DecodeOption* option() const override { return &option_; }
    const KEL_EncodeType* type() const override;
    virtual KEL_Engine* engine(KEL_Engine* upstream, const KEL_DecodeJPEGOption& option);

    const KEL_DecodeJPEGOption& jpeg_option() const { return option_; }

private:
    // Takes the storage over: the engine keeps it, or it goes.
    KEL_Engine* create_engine(KEL_InputStorage* storage, const KEL_JPEGInfo& info,
                              const KEL_DecodeJPEGOption& option);
    // A lossless stream under signed data is labelled signed; other streams cannot be.
    KEL_Engine* signed_output(KEL_Engine* engine, const KEL_JPEGInfo& info);

    KEL_DecodeJPEGOption option_;
};

}  // namespace kel
