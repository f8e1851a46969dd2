#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;

// Lays an operand image onto a base image at a signed position, optionally through a 1-bit
// mask of the operand's size (1 takes the operand). How layered images are flattened.
class KEL_Overwrite : public KEL_EngineCreator {
public:
    explicit KEL_Overwrite(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_Overwrite() override = default;
    static KEL_Overwrite* create(KEL_Manager& manager) {
        return kel_construct<KEL_Overwrite>(manager);
    }

    // The overwriting engine, the base itself when the operand misses it, or null.
    virtual KEL_Engine* engine(KEL_Engine* base, KEL_Engine* operand, std::int64_t x,
                               std::int64_t y);
    // The same through mask; bases of 1 bit or of 8, 16 or 32-bit integer samples.
    virtual KEL_Engine* engine(KEL_Engine* base, KEL_Engine* operand, KEL_Engine* mask,
                               std::int64_t x, std::int64_t y);
};

}  // namespace kel
