/*
 * Binds the library's MH encoder and the MH option to KEL_EncodeQVRLEToCCITTEngine, the base that
 * reads qv_rle lines.
 */
#pragma once

#include "kel/src/core/QVCCITT/public/QVMHEncoder.h"
#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/ccitt/public/kel_encodeccittcoding.h"
#include "kel/src/core/ccitt/public/kel_encodeqvrletoccittengine.h"

namespace kel {

class KEL_EncodeQVRLEToMHEngine
    : public KEL_EncodeCCITTCodingEngine<KEL_EncodeQVRLEToMHEngine, KEL_EncodeQVRLEToCCITTEngine,
                                         QVMHEncoder, KEL_EncodeMHOption> {
public:
    using KEL_EncodeCCITTCodingEngine::KEL_EncodeCCITTCodingEngine;

    static constexpr const char* name = "KEL_EncodeQVRLEToMHEngine::initiate()";
    // Must equal the code of KEL_EncodeMHEngine, because KEL_EncodeMH reports that one for both
    // engines.
    static const KEL_EncodeType* code() { return KEL_EncodeType::mh(); }
};

}  // namespace kel
