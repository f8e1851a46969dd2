#pragma once

#include "kel/src/core/scale/public/kel_scale.h"

namespace kel {

// A size-driven scaling operation that chooses its arithmetic: 24-bit fixed point for sources
// of fewer than 9 bits per sample, double for deeper ones.
class KEL_ScaleUsingFixedReal : public KEL_Scale {
public:
    explicit KEL_ScaleUsingFixedReal(KEL_Manager& manager) : KEL_Scale(manager) {}
    ~KEL_ScaleUsingFixedReal() override = default;

    using KEL_Scale::engine;
    KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height) override;
    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height,
                               bool fixed) = 0;
    // The sizes from ratio_to_size, then engine(src, width, height, fixed).
    KEL_Engine* engine(KEL_Engine* src, double x_ratio, double y_ratio, bool fixed);
};

}  // namespace kel
