#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// Appends the engine that undoes TIFF's horizontal-difference predictor on 8-bit samples.
class KEL_RecoverHorizontalDifference8 : public KEL_EngineCreator {
public:
    explicit KEL_RecoverHorizontalDifference8(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_RecoverHorizontalDifference8() override = default;
    static KEL_RecoverHorizontalDifference8* create(KEL_Manager& manager) {
        return kel_construct<KEL_RecoverHorizontalDifference8>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* upstream);
};

}  // namespace kel
