#pragma once

#include "kel/src/core/ccitt/public/kel_ccittencoding.h"
#include "kel/src/framework/base/public/kel_encodetype.h"

namespace kel {

// An encode engine of one coding: Self names it (its initiate() text) and its encode type,
// Base gives the input form, Encoder is the library's encoder of the coding.
template <class Self, class Base, class Encoder, class Option>
class KEL_EncodeCCITTCodingEngine : public Base {
public:
    using OptionType = Option;

    explicit KEL_EncodeCCITTCodingEngine(KEL_Manager& manager) : Base(manager) {}
    ~KEL_EncodeCCITTCodingEngine() override = default;

    using Base::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const Option& option) {
        return kel_initiate_ccitt_encoder<Encoder>(*this, header, src, dst, option, Self::code(),
                                                   Self::name);
    }
};

}  // namespace kel
