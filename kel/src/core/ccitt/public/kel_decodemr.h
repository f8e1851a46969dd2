/*
 * Decodes MR data from an upstream engine by running KEL_DecodeMREngine over its source buffer,
 * under that engine's option type.
 */
#pragma once

#include "kel/src/core/ccitt/public/kel_decodeccittoperation.h"
#include "kel/src/core/ccitt/public/kel_decodemrengine.h"

namespace kel {

class KEL_DecodeMR : public KEL_DecodeCCITTOperation<KEL_DecodeMREngine> {
public:
    using KEL_DecodeCCITTOperation::KEL_DecodeCCITTOperation;
    ~KEL_DecodeMR() override = default;

    static KEL_DecodeMR* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeMR>(manager);
    }
    static KEL_DecodeMR* create(KEL_Manager& manager, const Option& option) {
        return kel_construct<KEL_DecodeMR>(manager, option);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override {
        // Without a strip list, rows_per_strip stays 0 and the source counts as one piece.
        return decode_engine(upstream, "KEL_DecodeMR::engine()");
    }
};

}  // namespace kel
