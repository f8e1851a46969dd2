#pragma once

#include "kel/src/core/scale/public/kel_scale.h"

namespace kel {

// Nearest-neighbour resizing of both axes: whole-ratio reductions of 8- and 16-bit data are
// sub-sampled, other two-axis reductions run in one pass, the rest as a height and a width
// pass. Run-length lines go to KEL_ScaleNNQVRLE.
class KEL_ScaleNN : public KEL_Scale {
public:
    explicit KEL_ScaleNN(KEL_Manager& manager) : KEL_Scale(manager) {}
    ~KEL_ScaleNN() override = default;
    static KEL_ScaleNN* create(KEL_Manager& manager) { return kel_construct<KEL_ScaleNN>(manager); }

    using KEL_Scale::engine;
    KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height) override;
};

}  // namespace kel
