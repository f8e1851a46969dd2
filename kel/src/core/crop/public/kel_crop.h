#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// Cuts the rectangle at column x, row y of width x height pixels out of a stream; a cut
// reaching past the right or bottom edge stops there. Raw images lose rows first, then
// columns; run-length lines have their runs clipped.
class KEL_Crop : public KEL_EngineCreator {
public:
    explicit KEL_Crop(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_Crop() override = default;
    static KEL_Crop* create(KEL_Manager& manager) { return kel_construct<KEL_Crop>(manager); }

    // The cropped stream, the input itself when nothing is cut, or null.
    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long x, unsigned long y,
                               unsigned long width, unsigned long height);
};

}  // namespace kel
