#pragma once

#include "kel/src/core/scale/public/kel_scalewidthpp.h"

namespace kel {

// Pixel-coverage reduction of rows by a ratio that is not whole (KEL_ScaleWidthPPREngine);
// the dispatch sends whole reductions to area averaging.
class KEL_ScaleWidthPPR : public KEL_ScaleWidthPP {
public:
    explicit KEL_ScaleWidthPPR(KEL_Manager& manager) : KEL_ScaleWidthPP(manager) {}
    ~KEL_ScaleWidthPPR() override = default;

    KEL_Engine* engine(KEL_Engine* src, unsigned long width, bool fixed) override;
};

}  // namespace kel
