#pragma once

#include "kel/src/core/channel/public/kel_mergeinputscreator.h"

namespace kel {

class KEL_ColorType;

// The merge engine of two or more inputs of 1-bit one-channel planes.
class KEL_MergeChannel1bit : public KEL_MergeInputsCreator {
public:
    explicit KEL_MergeChannel1bit(KEL_Manager& manager) : KEL_MergeInputsCreator(manager) {}
    ~KEL_MergeChannel1bit() override = default;

    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& inputs, const KEL_ColorType* color);
};

}  // namespace kel
