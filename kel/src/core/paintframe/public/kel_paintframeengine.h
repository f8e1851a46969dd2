#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// What the frame engines share: the four widths, checked so that at least one row and one
// column keep their samples. Frame rows follow the rows done, which skip() advances too.
class KEL_PaintFrameEngine : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_PaintFrameEngine(KEL_Manager& manager) : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_PaintFrameEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override = 0;
    using KEL_ProcessLineToLineWSEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long top, unsigned long bottom, unsigned long left,
                          unsigned long right);

    // No palette.
    bool check_src_condition(const KEL_Header* header) const;

protected:
    // Whether row n of the image lies in the top or bottom band.
    bool in_band(std::uint64_t n) const { return n < top_ || n >= header()->height - bottom_; }

    std::uint64_t top_ = 0;
    std::uint64_t bottom_ = 0;
    std::uint64_t left_ = 0;
    std::uint64_t right_ = 0;
};

}  // namespace kel
