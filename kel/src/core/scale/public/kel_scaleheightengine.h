#pragma once

#include <cstdint>

#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Base of the engines that change only the height of raw rows. Each derived engine sets the
// start of position and moves advance_count and row_count itself (the interpolating passes
// their row count through next_row).
class KEL_ScaleHeightEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ScaleHeightEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ScaleHeightEngine() override = default;

    using KEL_ProcessEngine::initiate;
    // Output height := height; one row per read and per write; ratio = input / output height.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long height);

protected:
    // One output row of an interpolating pass: none past the last; advance() brings the source
    // up to it, fill(out) writes it, and the position then moves on by the ratio.
    template <class Advance, class Fill>
    bool next_row(Advance&& advance, Fill&& fill) {
        if (++row_count > dst_height || !advance()) {
            return false;
        }
        unsigned char* out = dst()->get();
        if (out == nullptr) {
            return false;
        }
        fill(out);
        position += ratio;
        return dst()->release(row_bytes);
    }

    std::uint64_t src_height = 0;
    std::uint64_t dst_height = 0;
    std::uint64_t row_bytes = 0;
    // Running source coordinate of the next output row.
    double position = 0;
    double ratio = 0;
    // Rows the derived engine has moved past in the source.
    std::uint64_t advance_count = 0;
    // Output rows produced or skipped so far.
    std::uint64_t row_count = 0;
};

}  // namespace kel
