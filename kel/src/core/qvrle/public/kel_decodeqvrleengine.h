#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVRLEDecoder.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// One raw row per step from the run-length lines of the source.
class KEL_DecodeQVRLEEngine : public KEL_ProcessEngine {
public:
    // The source's 32-bit values, block by block; a block must hold whole pairs.
    class DataInStream : public KEL_Object, public QVRLEDecoder::DataInStream {
    public:
        explicit DataInStream(KEL_Manager& manager) : KEL_Object(manager) {}
        ~DataInStream() override = default;

        static DataInStream* create(KEL_Manager& manager, KEL_SrcBuffer* src);
        bool terminate() override;
        bool get(std::uint32_t& value) override;
        virtual bool initiate(KEL_SrcBuffer* src);

    private:
        KEL_SrcBuffer* src_ = nullptr;
        unsigned char* buffer_ = nullptr;
        std::uint64_t offset_ = 0;
        std::uint64_t end_ = 0;
    };

    explicit KEL_DecodeQVRLEEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_DecodeQVRLEEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    DataInStream* stream_ = nullptr;
    QVRLEDecoder* decoder_ = nullptr;
    std::uint64_t rows_ = 0;
};

}  // namespace kel
