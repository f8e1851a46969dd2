#pragma once

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;

// Changes depth and data type by a power of two: limit chooses the clipping shift
// (KEL_ShiftDataWL) over the wrapping one (KEL_ShiftDataNL).
class KEL_ShiftData : public KEL_EngineCreator {
public:
    explicit KEL_ShiftData(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ShiftData() override = default;
    static KEL_ShiftData* create(KEL_Manager& manager) {
        return kel_construct<KEL_ShiftData>(manager);
    }

    // The shifted image, previous itself when nothing changes, or null.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_DataType* type, unsigned short bits,
                               short shift, bool limit);
};

}  // namespace kel
