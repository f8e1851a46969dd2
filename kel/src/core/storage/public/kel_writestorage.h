#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_storageengine.h"
#include "kel/src/framework/io/public/kel_endian.h"

namespace kel {

// Writes the previous engine's rows (or coded blocks) into an output storage from an offset
// on, with pad zero bytes after each block and a gap before each further one.
class KEL_WriteStorageEngine : public KEL_WriteEngine {
public:
    explicit KEL_WriteStorageEngine(KEL_Manager& manager) : KEL_WriteEngine(manager) {}
    ~KEL_WriteStorageEngine() override = default;

    bool execute() override;
    bool terminate() override;
    using KEL_WriteEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_OutputStorage* storage,
                          long offset, long pad, long long gap, KEL_Endian::EndianType order);

private:
    long pad_ = 0;
    long long gap_ = 0;
    std::uint64_t rows_ = 0;
    std::uint64_t height_ = 0;
    bool raw_ = true;
    unsigned char mask_ = 0xFF;
    std::uint16_t sample_bytes_ = 1;
    unsigned char* buffer_ = nullptr;
    KEL_Endian::EndianType order_ = KEL_Endian::little;
};

class KEL_WriteStorage : public KEL_EngineCreator {
public:
    explicit KEL_WriteStorage(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WriteStorage() override = default;
    static KEL_WriteStorage* create(KEL_Manager& manager) {
        return kel_construct<KEL_WriteStorage>(manager);
    }
    virtual KEL_Engine* engine(KEL_Engine* previous, KEL_OutputStorage* storage, long offset,
                               long pad, long long gap, KEL_Endian::EndianType order);
};

}  // namespace kel
