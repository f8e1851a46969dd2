#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;

// 1-bit samples to 1-bit samples: each bit value goes through x * scale + offset and is 1 from
// 0.5 on, which leaves the stream as it is, inverts it, or makes it all 0 or all 1.
class KEL_ConvertDataType1bit : public KEL_EngineCreator {
public:
    explicit KEL_ConvertDataType1bit(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ConvertDataType1bit() override = default;

    // previous itself, an inverting engine over it, a constant source of its size, or null.
    virtual KEL_Engine* engine(KEL_Engine* previous, double scale, double offset);
};

}  // namespace kel
