#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Nearest-neighbour resizing of raw rows: every output pixel copies the input pixel under its
// centre. Whole multiples of the source width go to integer-ratio replication.
class KEL_ScaleWidthNN : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleWidthNN(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleWidthNN() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width);
};

}  // namespace kel
