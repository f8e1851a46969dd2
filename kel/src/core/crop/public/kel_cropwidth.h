#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// Keeps the columns x to x + width - 1 of every row of a raw stream; picks the engine by
// sample layout.
class KEL_CropWidth : public KEL_EngineCreator {
public:
    explicit KEL_CropWidth(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_CropWidth() override = default;

    virtual KEL_Engine* engine(KEL_Engine* input, unsigned long x, unsigned long width);
};

}  // namespace kel
