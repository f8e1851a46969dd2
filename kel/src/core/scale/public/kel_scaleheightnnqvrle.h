#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Nearest-neighbour change of the height of run-length lines: lines are selected or repeated
// whole.
class KEL_ScaleHeightNNQVRLE : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleHeightNNQVRLE(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleHeightNNQVRLE() override = default;
    static KEL_ScaleHeightNNQVRLE* create(KEL_Manager& manager) {
        return kel_construct<KEL_ScaleHeightNNQVRLE>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long height);
};

}  // namespace kel
