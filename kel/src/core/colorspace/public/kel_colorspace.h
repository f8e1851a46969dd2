#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;
class KEL_Engine;

// The one entry into colour-space conversion: plans the conversion of the input's colour
// type into target at the input's sample size and builds the engines of the plan.
class KEL_ColorSpace : public KEL_EngineCreator {
public:
    explicit KEL_ColorSpace(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ColorSpace() override = default;

    static KEL_ColorSpace* create(KEL_Manager& manager) {
        return kel_construct<KEL_ColorSpace>(manager);
    }

    // previous itself when it already has target's colour type; null when refused or when
    // the engines could not be built.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_ColorType* target);
};

}  // namespace kel
