#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Narrows every row by a whole factor: each output sample is the rounded mean of one block of
// input samples; a factor above the width leaves one pixel, the row's mean.
class KEL_ScaleWidthIAR : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleWidthIAR(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleWidthIAR() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long factor);
};

}  // namespace kel
