#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/io/public/kel_endian.h"

namespace kel {

class KEL_Engine;

// Brings the 16-, 32- or 64-bit samples of a raw stream into a byte order: 1 is the host
// order (nothing to do), any other value reverses the bytes of every sample.
class KEL_ConvertEndian : public KEL_EngineCreator {
public:
    explicit KEL_ConvertEndian(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ConvertEndian() override = default;

    // previous itself for order 1 or samples of 8 bits or fewer, else the registered engine;
    // null after a recorded status.
    virtual KEL_Engine* engine(KEL_Engine* previous, KEL_Endian::EndianType order);
};

}  // namespace kel
