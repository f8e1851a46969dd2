#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Base of the engines that turn every input row into one output row of another width.
class KEL_ScaleWidthEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ScaleWidthEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ScaleWidthEngine() override = default;

    // Drops one input row.
    bool skip() override;

    using KEL_ProcessEngine::initiate;
    // Output header width := width; one input row per read, one output row per write. Checks
    // neither version nor sample types: every derived initiation does.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long width);

protected:
    // Whether the sample indexes of an input row padded with padding pixels on the two sides
    // together fit 32 bits.
    bool padded_row_indexable(std::uint64_t padding) const;

    std::uint64_t src_width = 0;
    std::uint64_t dst_width = 0;
    std::uint64_t channels = 0;
    std::uint64_t src_line_bytes = 0;
    std::uint64_t dst_line_bytes = 0;
};

}  // namespace kel
