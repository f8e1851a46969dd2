/*
 * Encodes an upstream as MH, with KEL_EncodeMHEngine for raw rows and KEL_EncodeQVRLEToMHEngine
 * for qv_rle lines.
 */
#pragma once

#include "kel/src/core/ccitt/public/kel_encodeccittoperation.h"
#include "kel/src/core/ccitt/public/kel_encodemhengine.h"
#include "kel/src/core/ccitt/public/kel_encodeqvrletomhengine.h"

namespace kel {

// Both engines are initiated with the one stored option, so the second must accept the OptionType
// of the first, which also supplies type().
class KEL_EncodeMH
    : public KEL_EncodeCCITTOperation<KEL_EncodeMHEngine, KEL_EncodeQVRLEToMHEngine> {
public:
    using KEL_EncodeCCITTOperation::KEL_EncodeCCITTOperation;
    ~KEL_EncodeMH() override = default;

    static KEL_EncodeMH* create(KEL_Manager& manager) {
        return kel_construct<KEL_EncodeMH>(manager);
    }
    static KEL_EncodeMH* create(KEL_Manager& manager, const Option& option) {
        return kel_construct<KEL_EncodeMH>(manager, option);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override {
        return encode_engine(upstream, "KEL_EncodeMH::engine()");
    }
};

}  // namespace kel
