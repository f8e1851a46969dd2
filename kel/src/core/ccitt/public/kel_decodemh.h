/*
 * Decodes MH data from an upstream engine by running KEL_DecodeMHEngine over its source buffer,
 * with the option held in the operation.
 */
#pragma once

#include "kel/src/core/ccitt/public/kel_decodeccittoperation.h"
#include "kel/src/core/ccitt/public/kel_decodemhengine.h"

namespace kel {

class KEL_DecodeMH : public KEL_DecodeCCITTOperation<KEL_DecodeMHEngine> {
public:
    using KEL_DecodeCCITTOperation::KEL_DecodeCCITTOperation;
    ~KEL_DecodeMH() override = default;

    static KEL_DecodeMH* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeMH>(manager);
    }
    static KEL_DecodeMH* create(KEL_Manager& manager, const Option& option) {
        return kel_construct<KEL_DecodeMH>(manager, option);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override {
        // No strips are given, so the engine decodes the source as a single stream.
        return decode_engine(upstream, "KEL_DecodeMH::engine()");
    }
};

}  // namespace kel
