#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"

namespace kel {

// The width crop of 1-bit rows cut inside a byte; builds its engine without a bypass test.
class KEL_CropWidth1BitIS : public KEL_SingleInputCreator {
public:
    explicit KEL_CropWidth1BitIS(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_CropWidth1BitIS() override = default;

    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long x, unsigned long width);
};

}  // namespace kel
