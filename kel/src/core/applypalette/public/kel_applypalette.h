#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;

// Turns an indexed image into a plain one: every index becomes the palette entry it selects,
// with the palette's bits and channels. An image without palette passes unchanged.
class KEL_ApplyPalette : public KEL_EngineCreator {
public:
    explicit KEL_ApplyPalette(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ApplyPalette() override = default;
    static KEL_ApplyPalette* create(KEL_Manager& manager) {
        return kel_construct<KEL_ApplyPalette>(manager);
    }

    // The expanding engine, previous itself without palette, or null after a recorded status.
    virtual KEL_Engine* engine(KEL_Engine* previous);
};

// The expansion of 1-bit indices.
class KEL_ApplyPalette1Bit : public KEL_EngineCreator {
public:
    explicit KEL_ApplyPalette1Bit(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ApplyPalette1Bit() override = default;

    virtual KEL_Engine* engine(KEL_Engine* previous);
};

// The expansion of 8- and 16-bit indices.
class KEL_ApplyPalette8xNBits : public KEL_EngineCreator {
public:
    explicit KEL_ApplyPalette8xNBits(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ApplyPalette8xNBits() override = default;

    virtual KEL_Engine* engine(KEL_Engine* previous);
};

}  // namespace kel
