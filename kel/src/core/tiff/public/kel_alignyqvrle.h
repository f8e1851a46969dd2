#pragma once

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// Joins run-length ("qv_rle") streams of one width vertically: every line of the first input,
// then every line of the second, and so on.
class KEL_AlignYQVRLE : public KEL_EngineCreator {
public:
    explicit KEL_AlignYQVRLE(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_AlignYQVRLE() override = default;
    static KEL_AlignYQVRLE* create(KEL_Manager& manager) {
        return kel_construct<KEL_AlignYQVRLE>(manager);
    }

    // The joined stream, the input itself for a single input, or null.
    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& inputs);
};

}  // namespace kel
