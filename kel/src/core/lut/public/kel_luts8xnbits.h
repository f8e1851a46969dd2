#pragma once

#include "kel/src/core/lut/public/kel_lutdata.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;
class KEL_Header;

// The LUT operation for every source that is not unsigned integer: picks the engine by the source's
// bits and the table's bits and data type.
class KEL_LutS8xNbits : public KEL_EngineCreator {
public:
    explicit KEL_LutS8xNbits(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_LutS8xNbits() override = default;

    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_LutData& lut,
                               const KEL_ColorType* color);

    // T (char or short) is the source sample type; the value only selects it.
    // An initiated engine with its created flag set, or null.
    template <class T>
    KEL_Engine* create_engine_with(T, const KEL_Header* header, KEL_SrcBuffer* src,
                                   KEL_DstBuffer* dst, const KEL_LutData& lut,
                                   const KEL_ColorType* color);
};

}  // namespace kel
