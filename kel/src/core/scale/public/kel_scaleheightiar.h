#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Lowers the height by a whole factor: each output row is the mean of a group of whole source
// rows, the group being the input height over the output height (at least one row out).
class KEL_ScaleHeightIAR : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleHeightIAR(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleHeightIAR() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long factor);
};

}  // namespace kel
