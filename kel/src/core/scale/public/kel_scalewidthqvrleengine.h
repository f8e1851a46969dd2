#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_QVRLEBuffer;

// Base of the row scalers whose input is run-length (qv_rle) 1-bit lines.
class KEL_ScaleWidthQVRLEEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ScaleWidthQVRLEEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ScaleWidthQVRLEEngine() override = default;

    // Destroys the line store, then the process engine's termination.
    bool terminate() override;

    using KEL_ProcessEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long width);
    // qv_rle, 1 bit, 1 channel, u_integer, width below 2^32.
    bool check_src_condition(const KEL_Header* header) const;

protected:
    // The source width: runs of a registered line may reach it, and are cut back to it.
    std::uint64_t src_width = 0;
    double scale = 0;
    std::uint64_t line_index = 0;
    std::uint64_t height = 0;
    KEL_QVRLEBuffer* runs = nullptr;
};

}  // namespace kel
