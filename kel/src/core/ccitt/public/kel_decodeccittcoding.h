#pragma once

#include "kel/src/core/ccitt/public/kel_ccittdecoding.h"
#include "kel/src/framework/base/public/kel_encodetype.h"

namespace kel {

// A decode engine of one coding: Self names it (its initiate() text) and its encode type,
// Base gives the output form, Decoder is the library's decoder of the coding.
template <class Self, class Base, class Decoder, class Option>
class KEL_DecodeCCITTCodingEngine : public Base {
public:
    using OptionType = Option;

    explicit KEL_DecodeCCITTCodingEngine(KEL_Manager& manager) : Base(manager) {}
    ~KEL_DecodeCCITTCodingEngine() override = default;

    using Base::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const Option& option, const KEL_Vector<unsigned int>& strips,
                          unsigned int rows_per_strip) {
        return kel_initiate_ccitt_decoder<Decoder>(*this, header, src, dst, option, strips,
                                                   rows_per_strip, Self::code(), Self::name);
    }
    bool check_src_condition(const KEL_Header* header) const {
        return Base::check_src_condition(header) && header->encode_type() == Self::code();
    }
};

}  // namespace kel
