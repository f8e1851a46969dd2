#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Writes each input row factor times as one output block of factor rows.
class KEL_ScaleHeightIREEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ScaleHeightIREEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ScaleHeightIREEngine() override = default;

    bool execute() override;

    using KEL_ProcessEngine::initiate;
    // A factor x height or factor x row bytes beyond 64 bits is refused with
    // KEL_ERROR_INVALID_PARAM.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long factor);
    // u_integer or s_integer, raw, 1 bit with one channel or 8 or 16 bits.
    bool check_src_condition(const KEL_Header* header) const;

protected:
    std::uint64_t factor = 0;
    std::uint64_t dst_height = 0;
    std::uint64_t row_count = 0;
    std::uint64_t row_bytes = 0;
};

}  // namespace kel
