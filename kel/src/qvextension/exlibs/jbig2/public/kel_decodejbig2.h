#pragma once

#include "kel/src/core/codec/public/kel_decode.h"

namespace kel {

class KEL_InputStorage;

// The storage of a JBIG2 image's global segments (may be null; not owned).
class KEL_DecodeJBIG2Option : public KEL_DecodeOption {
public:
    explicit KEL_DecodeJBIG2Option(KEL_Manager& manager, KEL_InputStorage* globals = nullptr)
        : KEL_DecodeOption(manager), globals_(globals) {}
    KEL_DecodeJBIG2Option(const KEL_DecodeJBIG2Option& other) = default;
    ~KEL_DecodeJBIG2Option() override = default;

    KEL_InputStorage* globals() const { return globals_; }

private:
    KEL_InputStorage* globals_;
};

// Decodes a 1-bit JBIG2-coded image (an embedded page stream) to raw rows; the global
// segments are read from the option's storage while the engine is made.
class KEL_DecodeJBIG2 : public KEL_Decode {
public:
    explicit KEL_DecodeJBIG2(KEL_Manager& manager) : KEL_Decode(manager), option_(manager) {}
    KEL_DecodeJBIG2(KEL_Manager& manager, const KEL_DecodeJBIG2Option& option)
        : KEL_Decode(manager), option_(option) {}
    ~KEL_DecodeJBIG2() override = default;
    static KEL_DecodeJBIG2* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeJBIG2>(manager);
    }
    static KEL_DecodeJBIG2* create(KEL_Manager& manager, const KEL_DecodeJBIG2Option& option) {
        return kel_construct<KEL_DecodeJBIG2>(manager, option);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override;
    const KEL_DecodeOption* option() const override { return &option_; }
    const KEL_EncodeType* type() const override;

private:
    KEL_DecodeJBIG2Option option_;
};

}  // namespace kel
