/*
 * Joins the library's MR decoder to the engine base that writes qv_rle lines, one line per step.
 */
#pragma once

#include "kel/src/core/QVCCITT/public/QVMRDecoder.h"
#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/ccitt/public/kel_decodeccittcoding.h"
#include "kel/src/core/ccitt/public/kel_decodeccitttoqvrleengine.h"

namespace kel {

class KEL_DecodeMRToQVRLEEngine
    : public KEL_DecodeCCITTCodingEngine<KEL_DecodeMRToQVRLEEngine, KEL_DecodeCCITTToQVRLEEngine,
                                         QVMRDecoder, KEL_DecodeMROption> {
public:
    using KEL_DecodeCCITTCodingEngine::KEL_DecodeCCITTCodingEngine;

    static constexpr const char* name = "KEL_DecodeMRToQVRLEEngine::initiate()";
    // A header with MH or MMR data fails check_src_condition(), as its encode type differs from
    // this one.
    static const KEL_EncodeType* code() { return KEL_EncodeType::mr(); }
};

}  // namespace kel
