/*
 * Binds the library's MMR encoder and the MMR option to KEL_EncodeCCITTEngine, the base that reads
 * raw rows.
 */
#pragma once

#include "kel/src/core/QVCCITT/public/QVMMREncoder.h"
#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/ccitt/public/kel_encodeccittcoding.h"
#include "kel/src/core/ccitt/public/kel_encodeccittengine.h"

namespace kel {

class KEL_EncodeMMREngine
    : public KEL_EncodeCCITTCodingEngine<KEL_EncodeMMREngine, KEL_EncodeCCITTEngine, QVMMREncoder,
                                         KEL_EncodeMMROption> {
public:
    using KEL_EncodeCCITTCodingEngine::KEL_EncodeCCITTCodingEngine;

    static constexpr const char* name = "KEL_EncodeMMREngine::initiate()";
    // This is the output coding; the input form is input_code() of the base, which is raw.
    static const KEL_EncodeType* code() { return KEL_EncodeType::mmr(); }
};

}  // namespace kel
