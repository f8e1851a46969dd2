/*
 * Encodes an upstream as MMR, with KEL_EncodeMMREngine for raw rows and KEL_EncodeQVRLEToMMREngine
 * for qv_rle lines.
 */
#pragma once

#include "kel/src/core/ccitt/public/kel_encodeccittoperation.h"
#include "kel/src/core/ccitt/public/kel_encodemmrengine.h"
#include "kel/src/core/ccitt/public/kel_encodeqvrletommrengine.h"

namespace kel {

class KEL_EncodeMMR
    : public KEL_EncodeCCITTOperation<KEL_EncodeMMREngine, KEL_EncodeQVRLEToMMREngine> {
public:
    using KEL_EncodeCCITTOperation::KEL_EncodeCCITTOperation;
    ~KEL_EncodeMMR() override = default;

    static KEL_EncodeMMR* create(KEL_Manager& manager) {
        return kel_construct<KEL_EncodeMMR>(manager);
    }
    static KEL_EncodeMMR* create(KEL_Manager& manager, const Option& option) {
        return kel_construct<KEL_EncodeMMR>(manager, option);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override {
        // Any input code other than MMR, raw and qv_rle sets KEL_ERROR_NOT_SUPPORTED with this
        // text, and no engine is built for it.
        return encode_engine(upstream, "KEL_EncodeMMR::engine()");
    }
};

}  // namespace kel
