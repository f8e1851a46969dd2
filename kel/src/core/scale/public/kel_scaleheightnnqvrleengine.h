#pragma once

#include <cstdint>

#include "kel/src/core/scale/public/kel_scaleheightqvrleengine.h"

namespace kel {

// Writes for every output line the stored input line under its centre.
class KEL_ScaleHeightNNQVRLEEngine : public KEL_ScaleHeightQVRLEEngine {
public:
    explicit KEL_ScaleHeightNNQVRLEEngine(KEL_Manager& manager)
        : KEL_ScaleHeightQVRLEEngine(manager) {}
    ~KEL_ScaleHeightNNQVRLEEngine() override = default;

    bool execute() override;

    using KEL_ScaleHeightQVRLEEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long height) override;

private:
    // The input line of the current output line.
    std::uint64_t select_line();

    std::uint64_t held_line = 0;
    std::uint64_t src_height = 0;
};

}  // namespace kel
