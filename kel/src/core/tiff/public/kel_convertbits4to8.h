#pragma once

#include "kel/src/core/tiff/public/kel_tifflineoperation.h"

namespace kel {

// Widens 4-bit samples to 8 bits: values v to v x 0x11, palette indices unchanged.
class KEL_ConvertBits4To8 : public KEL_TIFFLineOperation {
public:
    explicit KEL_ConvertBits4To8(KEL_Manager& manager) : KEL_TIFFLineOperation(manager) {}
    ~KEL_ConvertBits4To8() override = default;
    static KEL_ConvertBits4To8* create(KEL_Manager& manager) {
        return kel_construct<KEL_ConvertBits4To8>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* previous);
};

}  // namespace kel
