/*
 * Gives the raw-row encode engines their common base, which leaves the coding open. A derived
 * engine adds an initiate() with an option and names its encoder and code, while the stepping and
 * the encoding state stay here.
 */
#pragma once

#include <cstdint>

#include "kel/src/core/ccitt/public/kel_ccittencoding.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Codes packed 1-bit raw rows with a CCITT library encoder into blocks, one row per step.
class KEL_EncodeCCITTEngine : public KEL_ProcessEngine {
public:
    using Base = KEL_EncodeCCITTEngine;

    explicit KEL_EncodeCCITTEngine(KEL_Manager& manager)
        : KEL_ProcessEngine(manager), encoding_(manager) {}
    ~KEL_EncodeCCITTEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

    KEL_CCITTEncoding& encoding() { return encoding_; }
    // Sets the code in the output header, since this base has no code of its own to write there.
    void output_code(const KEL_EncodeType* code) { output_header().encode_type(code); }
    static const KEL_EncodeType* input_code() { return KEL_EncodeType::raw(); }

private:
    KEL_CCITTEncoding encoding_;
};

}  // namespace kel
