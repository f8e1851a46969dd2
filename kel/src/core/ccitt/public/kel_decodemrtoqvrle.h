/*
 * Turns MR data from an upstream into qv_rle run-length lines by running KEL_DecodeMRToQVRLEEngine
 * over the upstream's source buffer.
 */
#pragma once

#include "kel/src/core/ccitt/public/kel_decodeccittoperation.h"
#include "kel/src/core/ccitt/public/kel_decodemrtoqvrleengine.h"

namespace kel {

class KEL_DecodeMRToQVRLE : public KEL_DecodeCCITTOperation<KEL_DecodeMRToQVRLEEngine> {
public:
    using KEL_DecodeCCITTOperation::KEL_DecodeCCITTOperation;
    ~KEL_DecodeMRToQVRLE() override = default;

    static KEL_DecodeMRToQVRLE* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeMRToQVRLE>(manager);
    }
    static KEL_DecodeMRToQVRLE* create(KEL_Manager& manager, const Option& option) {
        // The caller's k is kept as given, since take() changes only unsupported_mode, which it
        // sets to false.
        return kel_construct<KEL_DecodeMRToQVRLE>(manager, option);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override {
        return decode_engine(upstream, "KEL_DecodeMRToQVRLE::engine()");
    }
};

}  // namespace kel
