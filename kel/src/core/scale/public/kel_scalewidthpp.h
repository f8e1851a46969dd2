#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Pixel-coverage resizing of rows, handed to the cheapest pass that gives the coverage result:
// the source itself for an equal width, nearest neighbour for a one-pixel source, the
// enlargement pass, integer-ratio area averaging for whole reductions, else the reduction pass.
class KEL_ScaleWidthPP : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleWidthPP(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleWidthPP() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width, bool fixed);
};

}  // namespace kel
