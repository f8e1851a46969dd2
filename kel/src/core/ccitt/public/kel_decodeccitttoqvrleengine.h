#pragma once

#include <cstdint>

#include "kel/src/core/ccitt/public/kel_ccittdecoding.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Decodes CCITT-coded 1-bit data into qv_rle run-length lines, one line per step.
class KEL_DecodeCCITTToQVRLEEngine : public KEL_ProcessEngine {
public:
    using Base = KEL_DecodeCCITTToQVRLEEngine;

    explicit KEL_DecodeCCITTToQVRLEEngine(KEL_Manager& manager)
        : KEL_ProcessEngine(manager), decoding_(manager) {}
    ~KEL_DecodeCCITTToQVRLEEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    // strips: the coded byte count of each strip (empty for data in one piece);
    // rows_per_strip 0 for data in one piece.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_Vector<unsigned int>& strips, unsigned int rows_per_strip);
    bool check_src_condition(const KEL_Header* header) const;
    void reset_error() { decoding_.decoder->reset_error(); }

    KEL_CCITTDecoding& decoding() { return decoding_; }
    static const KEL_EncodeType* output_code() { return KEL_EncodeType::qv_rle(); }

private:
    KEL_CCITTDecoding decoding_;
};

}  // namespace kel
