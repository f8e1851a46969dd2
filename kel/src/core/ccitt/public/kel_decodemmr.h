/*
 * Decodes MMR data from an upstream engine by running KEL_DecodeMMREngine over its source buffer.
 */
#pragma once

#include "kel/src/core/ccitt/public/kel_decodeccittoperation.h"
#include "kel/src/core/ccitt/public/kel_decodemmrengine.h"

namespace kel {

class KEL_DecodeMMR : public KEL_DecodeCCITTOperation<KEL_DecodeMMREngine> {
public:
    using KEL_DecodeCCITTOperation::KEL_DecodeCCITTOperation;
    ~KEL_DecodeMMR() override = default;

    static KEL_DecodeMMR* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeMMR>(manager);
    }
    // The flags are copied through take(), so unsupported_mode ends up false even if the caller
    // set it.
    static KEL_DecodeMMR* create(KEL_Manager& manager, const Option& option) {
        return kel_construct<KEL_DecodeMMR>(manager, option);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override {
        return decode_engine(upstream, "KEL_DecodeMMR::engine()");
    }
};

}  // namespace kel
