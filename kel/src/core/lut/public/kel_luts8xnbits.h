#pragma once

#include "kel/src/core/lut/public/kel_lutfrontend.h"
#include "kel/src/core/lut/public/kel_luts8xnbitsengine_templ.h"

namespace kel {

// The LUT operation for every source that is not unsigned integer: picks the engine by the source's
// bits and the table's bits and data type.
class KEL_LutS8xNbits : public KEL_LutFrontEnd<KEL_LutS8xNbitsEngine, char, short> {
public:
    explicit KEL_LutS8xNbits(KEL_Manager& manager) : KEL_LutFrontEnd(manager) {}
    ~KEL_LutS8xNbits() override = default;

    KEL_Engine* engine(KEL_Engine* previous, const KEL_LutData& lut,
                       const KEL_ColorType* color) override;
};

}  // namespace kel
