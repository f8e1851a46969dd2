#pragma once

#include "kel/src/core/scale/public/kel_scaleusingfixedreal.h"

namespace kel {

// Linear-interpolation resizing of both axes: exact odd whole reductions of both axes are
// sub-sampled, other reductions of both axes run in one bilinear pass, the rest as a height
// and a width pass, the shrinking height first.
class KEL_ScaleLI : public KEL_ScaleUsingFixedReal {
public:
    explicit KEL_ScaleLI(KEL_Manager& manager) : KEL_ScaleUsingFixedReal(manager) {}
    ~KEL_ScaleLI() override = default;
    static KEL_ScaleLI* create(KEL_Manager& manager) { return kel_construct<KEL_ScaleLI>(manager); }

    using KEL_ScaleUsingFixedReal::engine;
    KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height,
                       bool fixed) override;
};

}  // namespace kel
