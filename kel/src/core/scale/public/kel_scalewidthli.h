#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Linear-interpolation resizing of rows, in 24-bit fixed point or in double. A one-pixel
// source goes to nearest neighbour.
class KEL_ScaleWidthLI : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleWidthLI(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleWidthLI() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width, bool fixed);
};

}  // namespace kel
