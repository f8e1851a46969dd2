#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// The height pass of linear interpolation, in 24-bit fixed point or in double. A one-row
// source goes to nearest neighbour.
class KEL_ScaleHeightLI : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleHeightLI(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleHeightLI() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long height, bool fixed);
};

}  // namespace kel
