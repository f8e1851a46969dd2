#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_bufferoutputengine.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/utility/public/kel_callbackfunction.h"

namespace kel {

// Handed to the source's callback: where the next input chunk starts and how long it is.
// The callback rewrites data and size; the call number counts from 1.
class KEL_ReadMemoryCallbackInfo {
public:
    virtual ~KEL_ReadMemoryCallbackInfo() = default;

    std::uint64_t call_number = 1;
    const unsigned char* data = nullptr;
    std::uint64_t size = 0;
    void* user_data = nullptr;
};

// The first engine of a chain fed from caller memory in chunks of any size: whenever the
// current chunk is used up the callback is asked for the next one.
class KEL_ReadMemoryEngine : public KEL_BufferOutputEngine {
public:
    explicit KEL_ReadMemoryEngine(KEL_Manager& manager) : KEL_BufferOutputEngine(manager) {}
    ~KEL_ReadMemoryEngine() override = default;

    bool execute() override;
    using KEL_BufferOutputEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_DstBuffer* dst, const unsigned char* data,
                          unsigned long length, unsigned long* consumed,
                          KEL_CallbackFunction callback, void* user);

private:
    unsigned long own_consumed_ = 0;
    unsigned long* consumed_ = &own_consumed_;
    KEL_CallbackFunction callback_;
    KEL_ReadMemoryCallbackInfo info_;
    bool more_ = true;
    std::uint64_t rows_ = 0;
    const unsigned char* position_ = nullptr;
    std::uint64_t remaining_ = 0;
    bool raw_ = true;
};

class KEL_ReadMemory : public KEL_EngineCreator {
public:
    explicit KEL_ReadMemory(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ReadMemory() override = default;
    static KEL_ReadMemory* create(KEL_Manager& manager) {
        return kel_construct<KEL_ReadMemory>(manager);
    }
    // With the default callback the whole image is the given array (KEL_ReadByteArray).
    virtual KEL_Engine* engine(const KEL_Header& header, const unsigned char* data,
                               unsigned long length, unsigned long* consumed,
                               KEL_CallbackFunction callback, void* user);
};

}  // namespace kel
