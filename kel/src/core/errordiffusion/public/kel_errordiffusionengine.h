#pragma once

#include <cstdint>

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Base of the error-diffusion engines: one channel of unsigned 8- or 16-bit samples in, one
// 1-bit row out per input row.
class KEL_ErrorDiffusionEngine : public KEL_ProcessLineToLineEngine {
public:
    explicit KEL_ErrorDiffusionEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineEngine(manager), weights(manager) {}
    ~KEL_ErrorDiffusionEngine() override = default;

    using KEL_ProcessLineToLineEngine::initiate;
    // Checks the input; the output is the input with 1 bit per sample.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    // The same checks; the weights are the derived engine's business.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_Vector<unsigned char>& weights);

    bool check_src_condition(const KEL_Header* header) const;

protected:
    // The caller's weights; empty for the built-in kernels.
    KEL_Vector<unsigned char> weights;
    std::uint64_t width = 0;
};

}  // namespace kel
