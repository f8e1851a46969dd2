#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Reduces both axes by keeping one pixel (all channels) of every x_step by y_step block, the
// one at (x_offset, y_offset) within it. Nothing is interpolated.
class KEL_ScaleSS : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleSS(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleSS() override = default;
    static KEL_ScaleSS* create(KEL_Manager& manager) { return kel_construct<KEL_ScaleSS>(manager); }

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long x_step, unsigned long y_step,
                               unsigned long x_offset, unsigned long y_offset);
};

}  // namespace kel
