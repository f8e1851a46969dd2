#pragma once

#include <cstdint>

#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// The part of the base that an operand placed at column x, row y covers: samples (or bits)
// first_sample..last_sample of the rows first_row..last_row, all inclusive. first > last
// means nothing is covered.
struct KEL_OpPixelsSpan {
    std::uint64_t first_sample = 0;
    std::uint64_t first_row = 0;
    std::uint64_t last_sample = 0;
    std::uint64_t last_row = 0;

    // Clamped to the base's right and bottom edges; channels counts the samples of a pixel.
    static KEL_OpPixelsSpan of(const KEL_Header& base, const KEL_Header& operand,
                               std::uint64_t channels, std::uint64_t x, std::uint64_t y);
    bool covers_row(std::uint64_t n) const { return first_row <= n && n <= last_row; }
};

// Base of every pixel-operator engine. Inputs: 0 the base, 1 the operand, 2 the mask
// (masked engines only); the output is described as the base.
class KEL_OpPixelsEngine : public KEL_MultiInputProcessEngine {
public:
    explicit KEL_OpPixelsEngine(KEL_Manager& manager) : KEL_MultiInputProcessEngine(manager) {}
    ~KEL_OpPixelsEngine() override = default;

    using KEL_MultiInputProcessEngine::initiate;
    // Checks that the inputs agree and sets every reader to one row of its input per block.
    bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                  const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst) override;

    // Base and operand of one sample layout, raw, without palette; a mask of the operand's
    // size and layout in u_integer.
    bool check_src_condition() const;

protected:
    // One output row n: the base row copied into the output row, then cover(out) inside the
    // operand's rows (false: the row failed, the output keeps what it holds), every buffer
    // released. False at the end of the output or after a failure.
    template <class Cover>
    bool produce_row(std::uint64_t& n, const KEL_OpPixelsSpan& span, Cover&& cover);

    std::uint64_t row_bytes_ = 0;
};

template <class Cover>
bool KEL_OpPixelsEngine::produce_row(std::uint64_t& n, const KEL_OpPixelsSpan& span,
                                     Cover&& cover) {
    if (n >= header()->height) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    if (!src(0)->get(out, nullptr)) {
        row_bytes_ = 0;
        dst()->release(0);
        ++n;
        return false;
    }
    const bool covered = !span.covers_row(n) || cover(out);
    const bool base_released = src(0)->release();
    const bool written = dst()->release(row_bytes_);
    ++n;
    return covered && base_released && written;
}

}  // namespace kel
