#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// What every width crop shares: the kept columns and where they lie in the input row.
class KEL_CropWidthEngine : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_CropWidthEngine(KEL_Manager& manager) : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_CropWidthEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override = 0;
    using KEL_ProcessLineToLineWSEngine::initiate;
    // No version gate here: each concrete engine runs it first.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long x, unsigned long width);

protected:
    std::uint64_t first_column_ = 0;
    std::uint64_t kept_columns_ = 0;
    std::uint64_t dst_row_bytes_ = 0;
    std::uint64_t src_offset_ = 0;
};

}  // namespace kel
