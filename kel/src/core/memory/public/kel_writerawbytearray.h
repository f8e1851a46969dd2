#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Copies the raw rows of a chain into one caller array: the whole image in one block, or row
// by row when the bits after each row's last sample must be cleared.
class KEL_WriteRawByteArrayEngine : public KEL_AnalyzeEngine {
public:
    explicit KEL_WriteRawByteArrayEngine(KEL_Manager& manager) : KEL_AnalyzeEngine(manager) {}
    ~KEL_WriteRawByteArrayEngine() override = default;

    bool execute() override;
    using KEL_AnalyzeEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, unsigned char* data,
                          unsigned long length, unsigned long* written);
    static bool check_src_condition(const KEL_Header* header);

private:
    unsigned char* position_ = nullptr;
    unsigned long room_ = 0;
    bool short_ = false;
    std::uint64_t rows_ = 0;
    std::uint64_t height_ = 0;
    unsigned char mask_ = 0xFF;
    unsigned long own_written_ = 0;
    unsigned long* written_ = &own_written_;
};

class KEL_WriteRawByteArray : public KEL_EngineCreator {
public:
    explicit KEL_WriteRawByteArray(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WriteRawByteArray() override = default;
    static KEL_WriteRawByteArray* create(KEL_Manager& manager) {
        return kel_construct<KEL_WriteRawByteArray>(manager);
    }
    // written may be null; otherwise it receives the bytes copied so far.
    virtual KEL_Engine* engine(KEL_Engine* previous, unsigned char* data, unsigned long length,
                               unsigned long* written);
};

}  // namespace kel
