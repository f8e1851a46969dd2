/*
 * Declares the raw width crop for samples that fill whole bytes. initiate() has to succeed before
 * process() sees a row, because the window it works from is held in fields inherited from
 * KEL_CropWidthEngine.
 */
#pragma once

#include "kel/src/core/crop/public/kel_cropwidthengine.h"

namespace kel {

// Whole-byte samples: one contiguous copy per row.
class KEL_CropWidth8xNBitsEngine : public KEL_CropWidthEngine {
public:
    explicit KEL_CropWidth8xNBitsEngine(KEL_Manager& manager) : KEL_CropWidthEngine(manager) {}
    ~KEL_CropWidth8xNBitsEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
    using KEL_CropWidthEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst, unsigned long x,
                  unsigned long width) override;

    bool check_src_condition(const KEL_Header* header) const;
};

}  // namespace kel
