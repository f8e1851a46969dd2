#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"

namespace kel {

// The width crop of 1-bit rows cut on a byte boundary; builds its engine without a bypass test.
class KEL_CropWidth1BitBS : public KEL_SingleInputCreator {
public:
    explicit KEL_CropWidth1BitBS(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_CropWidth1BitBS() override = default;

    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long x, unsigned long width);
};

}  // namespace kel
