#pragma once

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Reverses the bit order of every byte, block by block, whatever the data is.
class KEL_BitReverseEngine : public KEL_ProcessEngine {
public:
    explicit KEL_BitReverseEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_BitReverseEngine() override = default;

    bool execute() override;
    using KEL_ProcessEngine::initiate;
    // Output blocks have the input's block size.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
};

}  // namespace kel
