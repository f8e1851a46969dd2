#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"

namespace kel {

// The width crop of whole-byte samples; builds its engine without a bypass test.
class KEL_CropWidth8xNBits : public KEL_SingleInputCreator {
public:
    explicit KEL_CropWidth8xNBits(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_CropWidth8xNBits() override = default;

    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long x, unsigned long width);
};

}  // namespace kel
