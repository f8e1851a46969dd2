#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"

namespace kel {

class KEL_Engine;
class KEL_Header;

// A size-driven scaling operation: a caller that holds only some scaler asks it for a new
// width and height.
class KEL_Scale : public KEL_ScaleCreator {
public:
    explicit KEL_Scale(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_Scale() override = default;

    // The engine that yields width x height, the source itself when that is its size, or null
    // after a status.
    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width, unsigned long height) = 0;
    // The sizes from ratio_to_size, then engine(src, width, height).
    KEL_Engine* engine(KEL_Engine* src, double ratio_x, double ratio_y);

    // width = trunc(header width x ratio_x + 0.5000000000001), at least 1; the height
    // likewise. A ratio that is not a finite number above 0, or a size beyond 64 bits, is
    // refused with KEL_ERROR_INVALID_PARAM.
    bool ratio_to_size(const KEL_Header& header, double ratio_x, double ratio_y,
                       unsigned long& width, unsigned long& height);
};

}  // namespace kel
