#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Copies its input to its output block by block.
class KEL_NopEngine : public KEL_ProcessEngine {
public:
    explicit KEL_NopEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_NopEngine() override = default;

    bool execute() override;
    using KEL_ProcessEngine::initiate;
    // The destination block size follows the source block size.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
};

// The pass-through operation (also what branch() builds for fan-out).
class KEL_Nop : public KEL_EngineCreator {
public:
    explicit KEL_Nop(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_Nop() override = default;

    static KEL_Nop* create(KEL_Manager& manager) { return kel_construct<KEL_Nop>(manager); }

    // A pass-through engine over src (a reader the caller holds), described by header.
    KEL_Engine* engine(const KEL_Header* header, KEL_SrcBuffer* src);
};

}  // namespace kel
