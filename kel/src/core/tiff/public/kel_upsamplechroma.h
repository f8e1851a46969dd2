#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Header;
class KEL_InputStorage;

// Expands chunky 8-bit YCbCr data stored in subsampled data units (each unit its luma samples
// then one Cb and one Cr) into full Y Cb Cr rows, repeating each unit's chroma for every
// pixel of the unit.
class KEL_UpsampleChroma : public KEL_EngineCreator {
public:
    enum Subsample : unsigned int {
        subsample_none = 0,
        subsample_422 = 1,
        subsample_420 = 2,
        subsample_411 = 3
    };

    explicit KEL_UpsampleChroma(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_UpsampleChroma() override = default;
    static KEL_UpsampleChroma* create(KEL_Manager& manager) {
        return kel_construct<KEL_UpsampleChroma>(manager);
    }

    // The upsampling engine reading previous's bytes, previous itself for subsample_none,
    // or null.
    virtual KEL_Engine* engine(KEL_Engine* previous, Subsample subsample);

    // Makes, initiates and registers the engine of that form over storage, whose reference
    // it takes over in every case.
    KEL_Engine* create_engine(KEL_InputStorage* storage, const KEL_Header* header,
                              Subsample subsample);
};

}  // namespace kel
