#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Integer-ratio widening of packed 1-bit rows; factor 1 gives the source back.
class KEL_ScaleWidthIRE1Bit : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleWidthIRE1Bit(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleWidthIRE1Bit() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long factor);
};

}  // namespace kel
