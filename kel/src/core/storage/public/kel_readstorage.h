#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_storageengine.h"
#include "kel/src/framework/io/public/kel_endian.h"

namespace kel {

// Reads rows (or coded blocks) from an input storage, from an offset on, passing a gap
// between rows; wider samples stored in the other byte order arrive in host order.
class KEL_ReadStorageEngine : public KEL_ReadEngine {
public:
    explicit KEL_ReadStorageEngine(KEL_Manager& manager) : KEL_ReadEngine(manager) {}
    ~KEL_ReadStorageEngine() override = default;

    bool execute() override;
    using KEL_ReadEngine::initiate;
    virtual bool initiate(KEL_InputStorage* storage, const KEL_Header* header, KEL_DstBuffer* dst,
                          long offset, long long gap, KEL_Endian::EndianType order);

private:
    long long gap_ = 0;
    std::uint32_t sample_bytes_ = 1;
    KEL_Endian::EndianType order_ = KEL_Endian::little;
    std::uint64_t rows_ = 0;
    bool raw_ = true;
};

class KEL_ReadStorage : public KEL_EngineCreator {
public:
    explicit KEL_ReadStorage(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ReadStorage() override = default;
    static KEL_ReadStorage* create(KEL_Manager& manager) {
        return kel_construct<KEL_ReadStorage>(manager);
    }
    virtual KEL_Engine* engine(KEL_InputStorage* storage, const KEL_Header& header, long offset,
                               long long gap, KEL_Endian::EndianType order);
};

}  // namespace kel
