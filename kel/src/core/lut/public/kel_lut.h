#pragma once

#include "kel/src/core/lut/public/kel_lutdata.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;

// Passes every sample of a raw 8- or 16-bit image through a look-up table: one shared table
// or one per channel. The output samples are the table's entries, of its bits and data type,
// labelled with color when one is given. The record may go as soon as engine() returns.
class KEL_Lut : public KEL_EngineCreator {
public:
    explicit KEL_Lut(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_Lut() override = default;
    static KEL_Lut* create(KEL_Manager& manager) { return kel_construct<KEL_Lut>(manager); }

    // The new engine, registered and reading previous's output, or null.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_LutData& lut,
                               const KEL_ColorType* color);
};

}  // namespace kel
