#pragma once

#include <cstdint>

#include "kel/src/core/crop/public/kel_cropwidthengine.h"

namespace kel {

// Base of the 1-bit width crops: the mask that clears the last output byte's padding bits.
class KEL_CropWidth1BitEngine : public KEL_CropWidthEngine {
public:
    explicit KEL_CropWidth1BitEngine(KEL_Manager& manager) : KEL_CropWidthEngine(manager) {}
    ~KEL_CropWidth1BitEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override = 0;
    using KEL_CropWidthEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst, unsigned long x,
                  unsigned long width) override;

    bool check_src_condition(const KEL_Header* header) const;

protected:
    // Runs the version gate with name, then initiate(); false with the status recorded.
    bool initiate_gated(const char* name, const KEL_Header* header, KEL_SrcBuffer* src,
                        KEL_DstBuffer* dst, unsigned long x, unsigned long width);

    std::uint8_t last_mask_ = 0xFF;
};

}  // namespace kel
