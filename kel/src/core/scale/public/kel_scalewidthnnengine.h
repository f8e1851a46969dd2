#pragma once

#include <cstdint>

#include "kel/src/core/scale/public/kel_scalewidthengine.h"

namespace kel {

// Nearest-neighbour row engine for 1-bit single-channel rows and rows of 8- or 16-bit
// samples; a row is a gather of whole pixels through a table made once.
class KEL_ScaleWidthNNEngine : public KEL_ScaleWidthEngine {
public:
    explicit KEL_ScaleWidthNNEngine(KEL_Manager& manager) : KEL_ScaleWidthEngine(manager) {}
    ~KEL_ScaleWidthNNEngine() override = default;

    bool terminate() override;
    bool execute() override;

    using KEL_ScaleWidthEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long width) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    void gather_bits(const unsigned char* in, unsigned char* out) const;
    void gather_pixels(const unsigned char* in, unsigned char* out) const;

    // For each output pixel the byte offset of its source pixel (1-bit rows: the bit index).
    std::uint64_t* src_offsets = nullptr;
    std::uint16_t bits = 0;
    std::uint64_t pixel_bytes = 0;
};

}  // namespace kel
