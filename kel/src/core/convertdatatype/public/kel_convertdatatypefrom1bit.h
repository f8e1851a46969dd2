#pragma once

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;

// 1-bit samples to 8-, 16-, 32- or 64-bit samples: a 0 bit becomes offset, a 1 bit
// scale + offset, clamped and rounded into the target type.
class KEL_ConvertDataTypeFrom1bit : public KEL_EngineCreator {
public:
    explicit KEL_ConvertDataTypeFrom1bit(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ConvertDataTypeFrom1bit() override = default;

    // The registered engine, or null after a recorded status; other depths are refused.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_DataType* type, unsigned short bits,
                               double scale, double offset);
};

}  // namespace kel
