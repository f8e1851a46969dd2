#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Cubic-convolution resizing of rows with kernel parameter a, in 24-bit fixed point or in
// double.
class KEL_ScaleWidthCC : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleWidthCC(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleWidthCC() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width, bool fixed, double a);
};

}  // namespace kel
