#pragma once

#include "kel/src/core/crop/public/kel_cropwidth1bitengine.h"

namespace kel {

// 1-bit rows whose cut starts on a byte boundary: one contiguous copy per row.
class KEL_CropWidth1BitBSEngine : public KEL_CropWidth1BitEngine {
public:
    explicit KEL_CropWidth1BitBSEngine(KEL_Manager& manager) : KEL_CropWidth1BitEngine(manager) {}
    ~KEL_CropWidth1BitBSEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
    using KEL_CropWidth1BitEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst, unsigned long x,
                  unsigned long width) override;
};

}  // namespace kel
