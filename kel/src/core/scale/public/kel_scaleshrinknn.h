#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// One-pass nearest-neighbour reduction of both axes of raw rows.
class KEL_ScaleShrinkNN : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleShrinkNN(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleShrinkNN() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height);
};

}  // namespace kel
