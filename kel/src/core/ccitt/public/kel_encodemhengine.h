/*
 * Binds the library's MH encoder and the MH option to KEL_EncodeCCITTEngine, the base that reads
 * raw rows.
 */
#pragma once

#include "kel/src/core/QVCCITT/public/QVMHEncoder.h"
#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/ccitt/public/kel_encodeccittcoding.h"
#include "kel/src/core/ccitt/public/kel_encodeccittengine.h"

namespace kel {

class KEL_EncodeMHEngine
    : public KEL_EncodeCCITTCodingEngine<KEL_EncodeMHEngine, KEL_EncodeCCITTEngine, QVMHEncoder,
                                         KEL_EncodeMHOption> {
public:
    using KEL_EncodeCCITTCodingEngine::KEL_EncodeCCITTCodingEngine;

    static constexpr const char* name = "KEL_EncodeMHEngine::initiate()";
    // KEL_EncodeMH::type() reports this, and an upstream already in this code is passed through
    // unencoded.
    static const KEL_EncodeType* code() { return KEL_EncodeType::mh(); }
};

}  // namespace kel
