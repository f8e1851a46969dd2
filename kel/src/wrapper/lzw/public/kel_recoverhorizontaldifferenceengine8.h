#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Undoes TIFF's horizontal-difference predictor on rows of 8-bit samples: each sample adds the
// output sample one pixel to its left.
class KEL_RecoverHorizontalDifferenceEngine8 : public KEL_ProcessLineToLineEngine {
public:
    explicit KEL_RecoverHorizontalDifferenceEngine8(KEL_Manager& manager)
        : KEL_ProcessLineToLineEngine(manager) {}
    ~KEL_RecoverHorizontalDifferenceEngine8() override = default;

    using KEL_ProcessLineToLineEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    std::uint16_t distance_ = 0;
    std::uint64_t row_bytes_ = 0;
};

}  // namespace kel
