/*
 * Joins the library's MH decoder to the engine base that writes qv_rle lines, one line per step.
 */
#pragma once

#include "kel/src/core/QVCCITT/public/QVMHDecoder.h"
#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/ccitt/public/kel_decodeccittcoding.h"
#include "kel/src/core/ccitt/public/kel_decodeccitttoqvrleengine.h"

namespace kel {

class KEL_DecodeMHToQVRLEEngine
    : public KEL_DecodeCCITTCodingEngine<KEL_DecodeMHToQVRLEEngine, KEL_DecodeCCITTToQVRLEEngine,
                                         QVMHDecoder, KEL_DecodeMHOption> {
public:
    using KEL_DecodeCCITTCodingEngine::KEL_DecodeCCITTCodingEngine;

    // The initiate() that takes an option hands this text on to kel_initiate_ccitt_decoder().
    static constexpr const char* name = "KEL_DecodeMHToQVRLEEngine::initiate()";
    static const KEL_EncodeType* code() { return KEL_EncodeType::mh(); }
};

}  // namespace kel
