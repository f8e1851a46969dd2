/*
 * Binds the library's MMR encoder and the MMR option to KEL_EncodeQVRLEToCCITTEngine, the base
 * that reads qv_rle lines.
 */
#pragma once

#include "kel/src/core/QVCCITT/public/QVMMREncoder.h"
#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/ccitt/public/kel_encodeccittcoding.h"
#include "kel/src/core/ccitt/public/kel_encodeqvrletoccittengine.h"

namespace kel {

class KEL_EncodeQVRLEToMMREngine
    : public KEL_EncodeCCITTCodingEngine<KEL_EncodeQVRLEToMMREngine, KEL_EncodeQVRLEToCCITTEngine,
                                         QVMMREncoder, KEL_EncodeMMROption> {
public:
    using KEL_EncodeCCITTCodingEngine::KEL_EncodeCCITTCodingEngine;

    static constexpr const char* name = "KEL_EncodeQVRLEToMMREngine::initiate()";
    // Must equal the code of KEL_EncodeMMREngine, because KEL_EncodeMMR reports that one for both
    // engines.
    static const KEL_EncodeType* code() { return KEL_EncodeType::mmr(); }
};

}  // namespace kel
