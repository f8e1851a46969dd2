#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// The height pass of cubic convolution.
class KEL_ScaleHeightCC : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleHeightCC(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleHeightCC() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long height, bool fixed, double a);
};

}  // namespace kel
