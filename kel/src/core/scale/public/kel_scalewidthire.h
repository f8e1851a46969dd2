#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Widens every row by a whole factor: each pixel becomes factor equal pixels. 1-bit rows go
// to KEL_ScaleWidthIRE1Bit, the others to KEL_ScaleWidthIRE8xNBits.
class KEL_ScaleWidthIRE : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleWidthIRE(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleWidthIRE() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long factor);
};

}  // namespace kel
