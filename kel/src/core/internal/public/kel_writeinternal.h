#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_storageengine.h"

namespace kel {

// Writes the library's raw image file ("KELF"): a big-endian 56-byte header with the image
// description, the palette values, then the image data as the chain delivers it (raw rows
// with big-endian samples, or the coded stream). The data length is filled in at the end.
class KEL_WriteInternalEngine : public KEL_WriteEngine {
public:
    explicit KEL_WriteInternalEngine(KEL_Manager& manager) : KEL_WriteEngine(manager) {}
    ~KEL_WriteInternalEngine() override = default;

    bool execute() override;
    bool terminate() override;
    using KEL_WriteEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                  KEL_OutputStorage* storage) override;

private:
    bool write_header(const KEL_Header& header);
    bool write_length();

    std::uint16_t sample_bytes_ = 1;
    bool raw_ = true;
    unsigned char mask_ = 0xFF;
    unsigned char* buffer_ = nullptr;
    std::uint64_t data_bytes_ = 0;
};

class KEL_WriteInternal : public KEL_EngineCreator {
public:
    explicit KEL_WriteInternal(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WriteInternal() override = default;
    static KEL_WriteInternal* create(KEL_Manager& manager) {
        return kel_construct<KEL_WriteInternal>(manager);
    }
    // Big-endian run-length data is first brought to host order.
    virtual KEL_Engine* engine(KEL_Engine* previous, KEL_OutputStorage* storage);
};

}  // namespace kel
