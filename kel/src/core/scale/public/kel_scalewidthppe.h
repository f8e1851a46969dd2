#pragma once

#include "kel/src/core/scale/public/kel_scalewidthpp.h"

namespace kel {

// Pixel-coverage enlargement of rows (KEL_ScaleWidthPPEEngine); the dispatch asks it only
// for a wider row.
class KEL_ScaleWidthPPE : public KEL_ScaleWidthPP {
public:
    explicit KEL_ScaleWidthPPE(KEL_Manager& manager) : KEL_ScaleWidthPP(manager) {}
    ~KEL_ScaleWidthPPE() override = default;

    KEL_Engine* engine(KEL_Engine* src, unsigned long width, bool fixed) override;
};

}  // namespace kel
