#pragma once

#include <cstdint>

#include "kel/src/core/ccitt/public/kel_ccittencoding.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Codes qv_rle run-length lines with a CCITT library encoder into blocks, one source block
// per step; a line may span blocks.
class KEL_EncodeQVRLEToCCITTEngine : public KEL_ProcessEngine {
public:
    using Base = KEL_EncodeQVRLEToCCITTEngine;

    explicit KEL_EncodeQVRLEToCCITTEngine(KEL_Manager& manager)
        : KEL_ProcessEngine(manager), encoding_(manager) {}
    ~KEL_EncodeQVRLEToCCITTEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

    KEL_CCITTEncoding& encoding() { return encoding_; }
    void output_code(const KEL_EncodeType* code) { output_header().encode_type(code); }
    static const KEL_EncodeType* input_code() { return KEL_EncodeType::qv_rle(); }

private:
    KEL_CCITTEncoding encoding_;
    std::uint32_t* line_ = nullptr;
    std::uint64_t values_ = 0;
    std::uint64_t capacity_ = 0;
};

}  // namespace kel
