#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Line replication: every input row is written factor times.
class KEL_ScaleHeightIRE : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleHeightIRE(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleHeightIRE() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long factor);
};

}  // namespace kel
