#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Turns big-endian run-length line data (qv_rle_be, qv_rlc_be, qv_rlen_be) into its host-order
// form by reversing every 2- or 4-byte unit.
class KEL_ConvertEndianQVRLEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ConvertEndianQVRLEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ConvertEndianQVRLEngine() override = default;

    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    static bool check_src_condition(const KEL_Header* header);
    // The host-order form of a big-endian run-length type; null for every other type.
    static const KEL_EncodeType* host_form(const KEL_EncodeType* type);

private:
    unsigned unit_ = 4;
};

class KEL_ConvertEndianQVRL : public KEL_EngineCreator {
public:
    explicit KEL_ConvertEndianQVRL(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ConvertEndianQVRL() override = default;
    static KEL_ConvertEndianQVRL* create(KEL_Manager& manager) {
        return kel_construct<KEL_ConvertEndianQVRL>(manager);
    }
    // previous itself when its output needs no conversion.
    virtual KEL_Engine* engine(KEL_Engine* previous);
};

}  // namespace kel
