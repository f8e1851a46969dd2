#pragma once

#include "kel/src/framework/engine/public/kel_bufferoutputengine.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// The first engine of a chain whose whole input lies in a caller's array. It never runs:
// its readers take their blocks straight from the array.
class KEL_ReadByteArrayEngine : public KEL_BufferOutputEngine {
public:
    explicit KEL_ReadByteArrayEngine(KEL_Manager& manager) : KEL_BufferOutputEngine(manager) {}
    ~KEL_ReadByteArrayEngine() override = default;

    // Always an invalid operation: every block already lies in the array.
    bool execute() override;
    using KEL_BufferOutputEngine::initiate;
    // Writer block size: one row (raw) or the default block size (coded).
    bool initiate(const KEL_Header* header, KEL_DstBuffer* dst) override;
};

class KEL_ReadByteArray : public KEL_EngineCreator {
public:
    explicit KEL_ReadByteArray(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ReadByteArray() override = default;
    static KEL_ReadByteArray* create(KEL_Manager& manager) {
        return kel_construct<KEL_ReadByteArray>(manager);
    }
    // The array must stay valid and untouched while the chain runs; consumed may be null.
    virtual KEL_Engine* engine(const KEL_Header& header, const unsigned char* data,
                               unsigned long length, unsigned long* consumed);
};

}  // namespace kel
