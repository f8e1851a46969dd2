#pragma once

#include "kel/src/core/scale/public/kel_scaleusingfixedreal.h"

namespace kel {

// Pixel-coverage resizing of both axes: every output pixel is the area-weighted mean of the
// source pixels its cell covers. The height pass runs first when it shrinks.
class KEL_ScalePP : public KEL_ScaleUsingFixedReal {
public:
    explicit KEL_ScalePP(KEL_Manager& manager) : KEL_ScaleUsingFixedReal(manager) {}
    ~KEL_ScalePP() override = default;
    static KEL_ScalePP* create(KEL_Manager& manager) { return kel_construct<KEL_ScalePP>(manager); }

    using KEL_ScaleUsingFixedReal::engine;
    KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height,
                       bool fixed) override;
};

}  // namespace kel
