#pragma once

#include "kel/src/core/lut/public/kel_lutfrontend.h"
#include "kel/src/core/lut/public/kel_lutu8xnbitsengine_templ.h"

namespace kel {

// The LUT operation for unsigned-integer sources: picks the engine by the source's bits
// and the table's bits and data type.
class KEL_LutU8xNbits
    : public KEL_LutFrontEnd<KEL_LutU8xNbitsEngine, unsigned char, unsigned short> {
public:
    explicit KEL_LutU8xNbits(KEL_Manager& manager) : KEL_LutFrontEnd(manager) {}
    ~KEL_LutU8xNbits() override = default;

    KEL_Engine* engine(KEL_Engine* previous, const KEL_LutData& lut,
                       const KEL_ColorType* color) override;
};

}  // namespace kel
