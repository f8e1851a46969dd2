#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Passes the line blocks of its inputs through unchanged, input after input.
class KEL_AlignYQVRLEEngine : public KEL_MultiInputProcessEngine {
public:
    explicit KEL_AlignYQVRLEEngine(KEL_Manager& manager) : KEL_MultiInputProcessEngine(manager) {}
    ~KEL_AlignYQVRLEEngine() override = default;

    bool execute() override;

    using KEL_MultiInputProcessEngine::initiate;
    bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                  const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst) override;

private:
    bool check_src_condition() const;
    // Every input reader takes the destination's block size, so that no input block is
    // larger than the destination block it is copied into.
    bool set_block_sizes(KEL_DstBuffer* dst);

    std::uint32_t current_ = 0;
    std::uint32_t inputs_ = 0;
};

}  // namespace kel
