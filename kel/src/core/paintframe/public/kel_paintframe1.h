#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"

namespace kel {

// The frame of one-channel 1-bit rows, painted byte-wise: a non-zero colour paints 1-bits.
class KEL_PaintFrame1 : public KEL_SingleInputCreator {
public:
    explicit KEL_PaintFrame1(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_PaintFrame1() override = default;

    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long top, unsigned long bottom,
                               unsigned long left, unsigned long right, unsigned int color);
};

}  // namespace kel
