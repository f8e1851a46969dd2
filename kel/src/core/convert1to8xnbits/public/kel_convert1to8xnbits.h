#pragma once

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;

// Expands a 1-bit unsigned image into 8- or 16-bit samples, unsigned or signed: one given
// value for every 0 bit, another for every 1 bit.
class KEL_Convert1To8xNBits : public KEL_EngineCreator {
public:
    explicit KEL_Convert1To8xNBits(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_Convert1To8xNBits() override = default;
    static KEL_Convert1To8xNBits* create(KEL_Manager& manager) {
        return kel_construct<KEL_Convert1To8xNBits>(manager);
    }

    // previous when it already has the requested type and bits (raw, no palette), else the
    // registered engine; null after a recorded status.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_DataType* type, unsigned short bits,
                               int value_for_0, int value_for_1);
};

}  // namespace kel
