/*
 * Declares the creator whose engine() call turns one previous engine, a channel index and a colour
 * type into an engine yielding that channel of 1-bit pixels.
 */
#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"

namespace kel {

class KEL_ColorType;

// One channel of a 1-bit chunky image.
class KEL_Select1Channel1bit : public KEL_SingleInputCreator {
public:
    explicit KEL_Select1Channel1bit(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_Select1Channel1bit() override = default;

    virtual KEL_Engine* engine(KEL_Engine* previous, unsigned short channel,
                               const KEL_ColorType* color);
};

}  // namespace kel
