#pragma once

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;

// The merge engine of two or more inputs of whole-byte samples, typed by the last input.
class KEL_MergeChannel8xNbits : public KEL_EngineCreator {
public:
    explicit KEL_MergeChannel8xNbits(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_MergeChannel8xNbits() override = default;

    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& inputs, const KEL_ColorType* color);
};

}  // namespace kel
