#pragma once

#include <cstdint>

#include "kel/src/core/crop/public/kel_cropwidth1bitengine.h"

namespace kel {

// 1-bit rows whose cut starts inside a byte: every output byte is put together from two
// input bytes by shifts.
class KEL_CropWidth1BitISEngine : public KEL_CropWidth1BitEngine {
public:
    explicit KEL_CropWidth1BitISEngine(KEL_Manager& manager) : KEL_CropWidth1BitEngine(manager) {}
    ~KEL_CropWidth1BitISEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
    using KEL_CropWidth1BitEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst, unsigned long x,
                  unsigned long width) override;

private:
    std::uint64_t src_row_bytes_ = 0;
    std::uint8_t left_shift_ = 0;
    std::uint8_t right_shift_ = 0;
};

}  // namespace kel
