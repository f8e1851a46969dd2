#pragma once

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;

// The merge engine of two or more inputs of 1-bit one-channel planes.
class KEL_MergeChannel1bit : public KEL_EngineCreator {
public:
    explicit KEL_MergeChannel1bit(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_MergeChannel1bit() override = default;

    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& inputs, const KEL_ColorType* color);
};

}  // namespace kel
