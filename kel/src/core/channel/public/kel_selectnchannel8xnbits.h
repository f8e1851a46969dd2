#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"

namespace kel {

class KEL_ColorType;

// A run of neighbouring channels of a chunky image of whole-byte samples.
class KEL_SelectNChannel8xNbits : public KEL_SingleInputCreator {
public:
    explicit KEL_SelectNChannel8xNbits(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_SelectNChannel8xNbits() override = default;

    virtual KEL_Engine* engine(KEL_Engine* previous, unsigned short first, unsigned short count,
                               const KEL_ColorType* color);
};

}  // namespace kel
