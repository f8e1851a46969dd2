#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Complements every byte of a raw row: unsigned 1-, 8- and 16-bit samples v become their
// maximum minus v. The fill bits of a 1-bit row are complemented too.
class KEL_OpNotEngine : public KEL_ProcessLineToLineEngine {
public:
    explicit KEL_OpNotEngine(KEL_Manager& manager) : KEL_ProcessLineToLineEngine(manager) {}
    ~KEL_OpNotEngine() override = default;

    using KEL_ProcessLineToLineEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    std::uint64_t row_bytes_ = 0;
};

}  // namespace kel
