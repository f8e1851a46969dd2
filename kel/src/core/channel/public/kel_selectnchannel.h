#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;

// A run of neighbouring channels of a chunky image; a one-channel input, or all channels in
// order, come back unchanged.
class KEL_SelectNChannel : public KEL_EngineCreator {
public:
    explicit KEL_SelectNChannel(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_SelectNChannel() override = default;

    virtual KEL_Engine* engine(KEL_Engine* previous, unsigned short first, unsigned short count,
                               const KEL_ColorType* color);
};

}  // namespace kel
