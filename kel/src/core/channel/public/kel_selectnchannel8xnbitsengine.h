#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_ColorType;

// A run of neighbouring channels of a raw chunky image of 8-, 16-, 32- or 64-bit samples:
// each pixel's run of samples is copied as one run of bytes, whatever the data type.
class KEL_SelectNChannel8xNbitsEngine : public KEL_ProcessEngine {
public:
    explicit KEL_SelectNChannel8xNbitsEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_SelectNChannel8xNbitsEngine() override = default;

    bool execute() override;
    using KEL_ProcessEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned short first, unsigned short count, const KEL_ColorType* color);

private:
    void select(const unsigned char* in, unsigned char* out) const;

    std::uint16_t bits_ = 0;
    std::uint16_t channels_ = 0;
    std::uint16_t first_ = 0;
    std::uint16_t count_ = 0;
    std::uint64_t src_row_bytes_ = 0;
    std::uint64_t dst_row_bytes_ = 0;
};

}  // namespace kel
