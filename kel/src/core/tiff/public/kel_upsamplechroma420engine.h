#pragma once

#include "kel/src/core/tiff/public/kel_upsamplechromaengine.h"

namespace kel {

// 4:2:0: units Y00 Y01 Y10 Y11 Cb Cr covering two rows. An even row reads a unit row and
// keeps the lower row, which the odd row after it hands on.
class KEL_UpsampleChroma420Engine : public KEL_UpsampleChromaEngine {
public:
    explicit KEL_UpsampleChroma420Engine(KEL_Manager& manager)
        : KEL_UpsampleChromaEngine(manager, 6, 2) {}
    ~KEL_UpsampleChroma420Engine() override = default;

    bool terminate() override;
    using KEL_UpsampleChromaEngine::initiate;
    bool initiate(KEL_InputStorage* storage, const KEL_Header* header, KEL_DstBuffer* dst) override;
    bool upsample(unsigned char* row) override;
    unsigned long line_bytes(unsigned long width) const override;

private:
    unsigned char* lower_row_ = nullptr;
};

}  // namespace kel
