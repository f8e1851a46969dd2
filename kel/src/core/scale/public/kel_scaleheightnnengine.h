#pragma once

#include "kel/src/core/scale/public/kel_scaleheightengine.h"

namespace kel {

// Copies for every output row the source row under its centre; a row that the next output
// row repeats stays held in the source buffer instead of being read again.
class KEL_ScaleHeightNNEngine : public KEL_ScaleHeightEngine {
public:
    explicit KEL_ScaleHeightNNEngine(KEL_Manager& manager) : KEL_ScaleHeightEngine(manager) {}
    ~KEL_ScaleHeightNNEngine() override = default;

    bool execute() override;
    bool skip() override;

    using KEL_ScaleHeightEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long height) override;
    // u_integer or s_integer, raw, 1 bit with one channel or 8 or 16 bits.
    bool check_src_condition(const KEL_Header* header) const;

private:
    // The source row of the current output row, and of the next one.
    std::uint64_t index() const;
    std::uint64_t next_index() const;
    bool skip_to(std::uint64_t idx);
    // Takes the next source row in place and holds it; false when it is missing or short.
    bool hold_next_row();
    bool copy_reduced(unsigned char* out);
    bool copy_enlarged(unsigned char* out);

    const unsigned char* held_row = nullptr;
};

}  // namespace kel
