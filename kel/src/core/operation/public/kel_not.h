#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;

// Turns every 0 bit of a stream into 1 and every 1 into 0: raw rows byte by byte, run-length
// lines by swapping runs and gaps.
class KEL_Not : public KEL_EngineCreator {
public:
    explicit KEL_Not(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_Not() override = default;
    static KEL_Not* create(KEL_Manager& manager) { return kel_construct<KEL_Not>(manager); }

    // The inverting engine behind previous, or null.
    virtual KEL_Engine* engine(KEL_Engine* previous);
};

}  // namespace kel
