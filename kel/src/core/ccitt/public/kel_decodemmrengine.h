/*
 * Binds the library's MMR decoder and the MMR option to KEL_DecodeCCITTEngine, which gives the
 * output form.
 */
#pragma once

#include "kel/src/core/QVCCITT/public/QVMMRDecoder.h"
#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/ccitt/public/kel_decodeccittcoding.h"
#include "kel/src/core/ccitt/public/kel_decodeccittengine.h"

namespace kel {

class KEL_DecodeMMREngine
    : public KEL_DecodeCCITTCodingEngine<KEL_DecodeMMREngine, KEL_DecodeCCITTEngine, QVMMRDecoder,
                                         KEL_DecodeMMROption> {
public:
    using KEL_DecodeCCITTCodingEngine::KEL_DecodeCCITTCodingEngine;

    static constexpr const char* name = "KEL_DecodeMMREngine::initiate()";
    // Serves both as the coding a source header must carry and as what KEL_DecodeMMR::type()
    // reports.
    static const KEL_EncodeType* code() { return KEL_EncodeType::mmr(); }
};

}  // namespace kel
