#pragma once

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;

// 8-, 16-, 32- or 64-bit samples to 1 bit by a threshold: 1 when x * scale >= 0.5 - offset.
class KEL_ConvertDataTypeTo1bit : public KEL_EngineCreator {
public:
    explicit KEL_ConvertDataTypeTo1bit(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ConvertDataTypeTo1bit() override = default;

    // The registered engine, or null after a recorded status.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_DataType* type, double scale,
                               double offset);
};

}  // namespace kel
