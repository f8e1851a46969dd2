#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Integer-ratio widening of rows of 8- or 16-bit samples (palette indices included); factor 1
// gives the source back.
class KEL_ScaleWidthIRE8xNBits : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleWidthIRE8xNBits(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleWidthIRE8xNBits() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long factor);
};

}  // namespace kel
