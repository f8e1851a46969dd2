#pragma once

#include "kel/src/core/scale/public/kel_scaleusingfixedreal.h"

namespace kel {

// Cubic-convolution resizing of both axes with kernel parameter a (-1 unless given): a height
// and a width pass, the shrinking height first.
class KEL_ScaleCC : public KEL_ScaleUsingFixedReal {
public:
    explicit KEL_ScaleCC(KEL_Manager& manager) : KEL_ScaleUsingFixedReal(manager) {}
    ~KEL_ScaleCC() override = default;
    static KEL_ScaleCC* create(KEL_Manager& manager) { return kel_construct<KEL_ScaleCC>(manager); }

    using KEL_ScaleUsingFixedReal::engine;
    KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height,
                       bool fixed) override;
    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height,
                               double a);
    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height,
                               bool fixed, double a);
    KEL_Engine* engine(KEL_Engine* src, double ratio_x, double ratio_y, double a);
    KEL_Engine* engine(KEL_Engine* src, double ratio_x, double ratio_y, bool fixed, double a);
};

}  // namespace kel
