#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"

namespace kel {

// Keeps the rows y to y + height - 1 of a raw stream.
class KEL_CropHeight : public KEL_SingleInputCreator {
public:
    explicit KEL_CropHeight(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_CropHeight() override = default;

    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long y, unsigned long height);
};

}  // namespace kel
