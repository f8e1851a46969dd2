#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

// Nearest-neighbour change of the height of raw rows: rows are selected or repeated whole.
// Whole multiples of the source height go to line replication.
class KEL_ScaleHeightNN : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleHeightNN(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleHeightNN() override = default;

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long height);
};

}  // namespace kel
