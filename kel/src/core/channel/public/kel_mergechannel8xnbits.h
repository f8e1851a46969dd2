#pragma once

#include "kel/src/core/channel/public/kel_mergeinputscreator.h"

namespace kel {

class KEL_ColorType;

// The merge engine of two or more inputs of whole-byte samples, typed by the last input.
class KEL_MergeChannel8xNbits : public KEL_MergeInputsCreator {
public:
    explicit KEL_MergeChannel8xNbits(KEL_Manager& manager) : KEL_MergeInputsCreator(manager) {}
    ~KEL_MergeChannel8xNbits() override = default;

    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& inputs, const KEL_ColorType* color);
};

}  // namespace kel
