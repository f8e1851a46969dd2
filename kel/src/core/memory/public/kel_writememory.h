#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/utility/public/kel_callbackfunction.h"

namespace kel {

// Handed to the sink's callback: the output chunk just filled. The callback rewrites data and
// size with the next chunk; the call number counts from 1.
class KEL_WriteMemoryCallbackInfo {
public:
    virtual ~KEL_WriteMemoryCallbackInfo() = default;

    std::uint64_t call_number = 1;
    unsigned char* data = nullptr;
    std::uint64_t size = 0;
    void* user_data = nullptr;
};

// The last engine of a chain, copying its input into caller memory chunk by chunk. The
// callback is made only when more bytes must go out and the chunk is full: the last chunk
// stays with the caller, and the counter tells how much was written.
class KEL_WriteMemoryEngine : public KEL_AnalyzeEngine {
public:
    explicit KEL_WriteMemoryEngine(KEL_Manager& manager) : KEL_AnalyzeEngine(manager) {}
    ~KEL_WriteMemoryEngine() override = default;

    bool execute() override;
    using KEL_AnalyzeEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, unsigned char* data,
                          unsigned long length, unsigned long* written,
                          KEL_CallbackFunction callback, void* user);

private:
    // The next chunk from the callback, made when the current one is full; false (with the
    // error recorded) when the callback gives none.
    bool next_chunk();
    // The n bytes at p over as many chunks as they need; false when the callback gave out.
    bool write_across(const unsigned char* p, unsigned long n);

    // The row copy this processor does best, chosen when the engine starts.
    void (*copy_)(unsigned char* dst, const unsigned char* src, std::size_t n) = nullptr;
    unsigned long own_written_ = 0;
    unsigned long* written_ = &own_written_;
    KEL_CallbackFunction callback_;
    KEL_WriteMemoryCallbackInfo info_;
    bool more_ = true;
    std::uint64_t rows_ = 0;
    unsigned char* position_ = nullptr;
    std::uint64_t room_ = 0;
    std::uint64_t height_ = 0;
    bool raw_ = true;
    unsigned char mask_ = 0xFF;
};

class KEL_WriteMemory : public KEL_EngineCreator {
public:
    explicit KEL_WriteMemory(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WriteMemory() override = default;
    static KEL_WriteMemory* create(KEL_Manager& manager) {
        return kel_construct<KEL_WriteMemory>(manager);
    }
    // With the default callback and raw input the whole image goes into the given array
    // (KEL_WriteRawByteArray).
    virtual KEL_Engine* engine(KEL_Engine* previous, unsigned char* data, unsigned long length,
                               unsigned long* written, KEL_CallbackFunction callback, void* user);
};

}  // namespace kel
