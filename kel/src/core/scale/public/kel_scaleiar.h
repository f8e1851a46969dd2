#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Integer-ratio area averaging of both axes: the height pass, then the width pass over the
// reduced rows.
class KEL_ScaleIAR : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleIAR(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleIAR() override = default;
    static KEL_ScaleIAR* create(KEL_Manager& manager) {
        return kel_construct<KEL_ScaleIAR>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long x_factor, unsigned long y_factor);
};

}  // namespace kel
