#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// The height pass of pixel coverage: a one-row source goes to nearest neighbour, enlargements
// to KEL_ScaleHeightPPE, whole reductions to area averaging and the others to
// KEL_ScaleHeightPPR.
class KEL_ScaleHeightPP : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleHeightPP(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleHeightPP() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long height, bool fixed);
};

}  // namespace kel
