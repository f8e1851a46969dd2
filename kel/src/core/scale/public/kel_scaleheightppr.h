#pragma once

#include "kel/src/core/scale/public/kel_scaleheightpp.h"

namespace kel {

// Pixel-coverage reduction of the height by a ratio that is not whole
// (KEL_ScaleHeightPPREngine); the dispatch sends whole reductions to area averaging.
class KEL_ScaleHeightPPR : public KEL_ScaleHeightPP {
public:
    explicit KEL_ScaleHeightPPR(KEL_Manager& manager) : KEL_ScaleHeightPP(manager) {}
    ~KEL_ScaleHeightPPR() override = default;

    KEL_Engine* engine(KEL_Engine* src, unsigned long height, bool fixed) override;
};

}  // namespace kel
