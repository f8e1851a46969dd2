/*
 * Declares the frame engine for rows that pack eight one-channel pixels into a byte, so a side
 * border can end inside a byte.
 */
#pragma once

#include <cstdint>

#include "kel/src/core/paintframe/public/kel_paintframeengine.h"

namespace kel {

// One-channel 1-bit rows: fill bytes, one copy and two masked edge bytes per middle row.
class KEL_PaintFrame1Engine : public KEL_PaintFrameEngine {
public:
    explicit KEL_PaintFrame1Engine(KEL_Manager& manager) : KEL_PaintFrameEngine(manager) {}
    ~KEL_PaintFrame1Engine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
    using KEL_PaintFrameEngine::initiate;
    // Adds the colour to the base's parameters; without the using-declaration above, this overload
    // would hide the inherited ones.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long top, unsigned long bottom, unsigned long left,
                          unsigned long right, unsigned int color);

    // "u_integer", 1 bit, 1 channel.
    bool check_src_condition(const KEL_Header* header) const;

private:
    void set_masks(unsigned int color);

    std::uint32_t fill_ = 0;
    // Border widths count pixels, not bytes: a left border of 10 covers one whole byte and two
    // bits of the next.
    std::uint8_t left_mask_ = 0;
    std::uint8_t right_mask_ = 0;
    std::uint64_t left_bytes_ = 0;
    std::uint64_t right_byte_ = 0;
    std::uint64_t row_bytes_ = 0;
    bool paint_ones_ = false;
};

}  // namespace kel
