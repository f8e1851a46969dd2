#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;

// One channel of a chunky image: hands 1-bit and whole-byte samples to their operation; a
// one-channel input comes back unchanged.
class KEL_Select1Channel : public KEL_EngineCreator {
public:
    explicit KEL_Select1Channel(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_Select1Channel() override = default;

    virtual KEL_Engine* engine(KEL_Engine* previous, unsigned short channel,
                               const KEL_ColorType* color);
};

}  // namespace kel
