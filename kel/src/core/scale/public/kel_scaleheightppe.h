/*
 * Specialises the height-pass dispatcher for enlargement and adds no state of its own.
 */
#pragma once

#include "kel/src/core/scale/public/kel_scaleheightpp.h"

namespace kel {

// Pixel-coverage enlargement of the height (KEL_ScaleHeightPPEEngine).
class KEL_ScaleHeightPPE : public KEL_ScaleHeightPP {
public:
    explicit KEL_ScaleHeightPPE(KEL_Manager& manager) : KEL_ScaleHeightPP(manager) {}
    ~KEL_ScaleHeightPPE() override = default;

    // Replaces the base's choice of pass, even when called through a KEL_ScaleHeightPP pointer.
    KEL_Engine* engine(KEL_Engine* src, unsigned long height, bool fixed) override;
};

}  // namespace kel
