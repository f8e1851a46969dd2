#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"

namespace kel {

class KEL_ColorType;

// One channel of a chunky image of 8-, 16-, 32- or 64-bit samples.
class KEL_Select1Channel8xNBits : public KEL_SingleInputCreator {
public:
    explicit KEL_Select1Channel8xNBits(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_Select1Channel8xNBits() override = default;

    virtual KEL_Engine* engine(KEL_Engine* previous, unsigned short channel,
                               const KEL_ColorType* color);
};

}  // namespace kel
