#pragma once

#include <cstdint>

#include "kel/src/core/align/public/kel_alignengine.h"

namespace kel {

// One output row per step, taken from the inputs strictly one after another: the reader of
// input i + 1 is not touched before every row of input i is out.
class KEL_AlignYEngine : public KEL_AlignEngine {
public:
    explicit KEL_AlignYEngine(KEL_Manager& manager) : KEL_AlignEngine(manager) {}
    ~KEL_AlignYEngine() override = default;

    bool execute() override;
    using KEL_AlignEngine::initiate;
    bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                  const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst) override;

    // Every input as wide as the one before it.
    bool check_src_condition() const;

private:
    // Each reader's block becomes one row of its input, the output's one output row.
    bool set_block_sizes(KEL_DstBuffer* dst);

    std::uint32_t current_ = 0;
    std::uint64_t current_rows_ = 0;
    std::uint64_t rows_copied_ = 0;
};

}  // namespace kel
