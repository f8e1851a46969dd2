#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// One-pass bilinear reduction of both axes (KEL_ScaleShrinkLIEngine); width and height must
// both be below the source's.
class KEL_ScaleShrinkLI : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleShrinkLI(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleShrinkLI() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height,
                               bool fixed);
};

}  // namespace kel
