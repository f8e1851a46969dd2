#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_ColorType;

// One channel of a raw 1-bit "u_integer" chunky image, one row per step.
class KEL_Select1Channel1bitEngine : public KEL_ProcessEngine {
public:
    explicit KEL_Select1Channel1bitEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_Select1Channel1bitEngine() override = default;

    bool execute() override;
    using KEL_ProcessEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned short channel, const KEL_ColorType* color);

    // Single-bit masks by bit position within a byte, first pixel in the top bit.
    static const unsigned char mask_[8];

private:
    void select(const unsigned char* in, unsigned char* out) const;
    // Three or four channels: one output byte from three or four input bytes.
    template <unsigned Channels>
    void select_grouped(const unsigned char* in, unsigned char* out) const;
    void select_bits(const unsigned char* in, unsigned char* out, std::uint64_t from) const;

    std::uint16_t channels_ = 0;
    std::uint16_t channel_ = 0;
    std::uint64_t src_row_bits_ = 0;
    std::uint64_t dst_row_bytes_ = 0;
};

}  // namespace kel
