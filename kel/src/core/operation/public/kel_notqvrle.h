#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;

// Inverts qv_rle lines without expanding them: the gaps between runs become the runs.
class KEL_NotQVRLE : public KEL_EngineCreator {
public:
    explicit KEL_NotQVRLE(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_NotQVRLE() override = default;
    static KEL_NotQVRLE* create(KEL_Manager& manager) {
        return kel_construct<KEL_NotQVRLE>(manager);
    }

    // The inverting engine behind previous, or null.
    virtual KEL_Engine* engine(KEL_Engine* previous);
};

}  // namespace kel
