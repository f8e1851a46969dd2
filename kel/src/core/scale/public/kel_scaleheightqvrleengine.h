#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_QVRLEBuffer;

// Base of the engines that change only the height of run-length (qv_rle) lines; the lines
// are read through a line store the engine owns.
class KEL_ScaleHeightQVRLEEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ScaleHeightQVRLEEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ScaleHeightQVRLEEngine() override = default;

    // Destroys the line store, then the process engine's termination.
    bool terminate() override;

    using KEL_ProcessEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long height);
    // qv_rle, u_integer, 1 bit, 1 channel.
    bool check_src_condition(const KEL_Header* header) const;

protected:
    std::uint64_t src_line = 0;
    std::uint64_t row_count = 0;
    double ratio = 0;
    double position = 0;
    std::uint64_t dst_height = 0;
    KEL_QVRLEBuffer* run_buffer = nullptr;
};

}  // namespace kel
