#pragma once

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;

// Interleaves raw images of one size and sample layout into one image labelled with color:
// each output pixel holds the channels of every input, input after input. Returns the
// merging engine, the single input itself, or null.
class KEL_MergeChannel : public KEL_EngineCreator {
public:
    explicit KEL_MergeChannel(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_MergeChannel() override = default;
    static KEL_MergeChannel* create(KEL_Manager& manager) {
        return kel_construct<KEL_MergeChannel>(manager);
    }

    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& inputs, const KEL_ColorType* color);
};

}  // namespace kel
