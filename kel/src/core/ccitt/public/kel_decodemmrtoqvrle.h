/*
 * Turns MMR data from an upstream into qv_rle run-length lines by running
 * KEL_DecodeMMRToQVRLEEngine over the upstream's source buffer.
 */
#pragma once

#include "kel/src/core/ccitt/public/kel_decodeccittoperation.h"
#include "kel/src/core/ccitt/public/kel_decodemmrtoqvrleengine.h"

namespace kel {

class KEL_DecodeMMRToQVRLE : public KEL_DecodeCCITTOperation<KEL_DecodeMMRToQVRLEEngine> {
public:
    using KEL_DecodeCCITTOperation::KEL_DecodeCCITTOperation;
    ~KEL_DecodeMMRToQVRLE() override = default;

    static KEL_DecodeMMRToQVRLE* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeMMRToQVRLE>(manager);
    }
    static KEL_DecodeMMRToQVRLE* create(KEL_Manager& manager, const Option& option) {
        return kel_construct<KEL_DecodeMMRToQVRLE>(manager, option);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override {
        // The text goes with the refusal of a null upstream; a null source buffer gives a null
        // result too.
        return decode_engine(upstream, "KEL_DecodeMMRToQVRLE::engine()");
    }
};

}  // namespace kel
