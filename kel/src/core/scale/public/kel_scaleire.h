#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Whole-factor enlargement of both axes: every pixel becomes an x_factor x y_factor block.
class KEL_ScaleIRE : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleIRE(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleIRE() override = default;
    static KEL_ScaleIRE* create(KEL_Manager& manager) {
        return kel_construct<KEL_ScaleIRE>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long x_factor, unsigned long y_factor);
};

}  // namespace kel
