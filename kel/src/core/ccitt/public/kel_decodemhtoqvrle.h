/*
 * Turns MH data from an upstream into qv_rle run-length lines by running KEL_DecodeMHToQVRLEEngine
 * over the upstream's source buffer.
 */
#pragma once

#include "kel/src/core/ccitt/public/kel_decodeccittoperation.h"
#include "kel/src/core/ccitt/public/kel_decodemhtoqvrleengine.h"

namespace kel {

class KEL_DecodeMHToQVRLE : public KEL_DecodeCCITTOperation<KEL_DecodeMHToQVRLEEngine> {
public:
    using KEL_DecodeCCITTOperation::KEL_DecodeCCITTOperation;
    ~KEL_DecodeMHToQVRLE() override = default;

    static KEL_DecodeMHToQVRLE* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeMHToQVRLE>(manager);
    }
    static KEL_DecodeMHToQVRLE* create(KEL_Manager& manager, const Option& option) {
        return kel_construct<KEL_DecodeMHToQVRLE>(manager, option);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override {
        // An upstream whose header already says qv_rle is returned itself, before its source
        // buffer is asked for.
        return decode_engine(upstream, "KEL_DecodeMHToQVRLE::engine()");
    }
};

}  // namespace kel
