/*
 * Binds the library's MH decoder and the MH option to KEL_DecodeCCITTEngine, the base that gives
 * the output form.
 */
#pragma once

#include "kel/src/core/QVCCITT/public/QVMHDecoder.h"
#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/ccitt/public/kel_decodeccittcoding.h"
#include "kel/src/core/ccitt/public/kel_decodeccittengine.h"

namespace kel {

class KEL_DecodeMHEngine
    : public KEL_DecodeCCITTCodingEngine<KEL_DecodeMHEngine, KEL_DecodeCCITTEngine, QVMHDecoder,
                                         KEL_DecodeMHOption> {
public:
    using KEL_DecodeCCITTCodingEngine::KEL_DecodeCCITTCodingEngine;

    static constexpr const char* name = "KEL_DecodeMHEngine::initiate()";
    // check_src_condition() compares this with the header's encode type, so a header of another
    // coding fails it.
    static const KEL_EncodeType* code() { return KEL_EncodeType::mh(); }
};

}  // namespace kel
