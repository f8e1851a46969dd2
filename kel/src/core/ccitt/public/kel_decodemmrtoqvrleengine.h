/*
 * Joins the library's MMR decoder to the engine base that writes qv_rle lines, one line per step.
 */
#pragma once

#include "kel/src/core/QVCCITT/public/QVMMRDecoder.h"
#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/ccitt/public/kel_decodeccittcoding.h"
#include "kel/src/core/ccitt/public/kel_decodeccitttoqvrleengine.h"

namespace kel {

class KEL_DecodeMMRToQVRLEEngine
    : public KEL_DecodeCCITTCodingEngine<KEL_DecodeMMRToQVRLEEngine, KEL_DecodeCCITTToQVRLEEngine,
                                         QVMMRDecoder, KEL_DecodeMMROption> {
public:
    using KEL_DecodeCCITTCodingEngine::KEL_DecodeCCITTCodingEngine;

    static constexpr const char* name = "KEL_DecodeMMRToQVRLEEngine::initiate()";
    // This is the source coding; the output form is output_code() of the base, which is qv_rle.
    static const KEL_EncodeType* code() { return KEL_EncodeType::mmr(); }
};

}  // namespace kel
