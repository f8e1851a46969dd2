#pragma once

#include <cstdint>
#include <cstring>

#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_ColorType;

// Base of the merge engines: raw inputs without palette of one width, height, bits and data
// type; the output has the sum of their channels and the caller's colour type.
class KEL_MergeChannelEngine : public KEL_MultiInputProcessEngine {
public:
    explicit KEL_MergeChannelEngine(KEL_Manager& manager) : KEL_MultiInputProcessEngine(manager) {}
    ~KEL_MergeChannelEngine() override = default;

    using KEL_MultiInputProcessEngine::initiate;
    virtual bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                          const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                          const KEL_ColorType* color);

    bool check_src_condition() const;

protected:
    // One output row: the next row of every input into rows, then interleave(rows, out),
    // everything released. The output row is cleared first when asked. False at the end of
    // the output or when a buffer fails.
    template <class Interleave>
    bool merge_row(const unsigned char** rows, bool clear, Interleave&& interleave);

    std::uint16_t bits_ = 0;
    std::uint64_t width_ = 0;
    std::uint64_t height_ = 0;
    std::uint64_t rows_started_ = 0;

private:
    bool inputs_alike() const;
    // Releases the rows got from the first n inputs.
    void release_inputs(unsigned int n) const;
    bool set_block_sizes();
};

template <class Interleave>
bool KEL_MergeChannelEngine::merge_row(const unsigned char** rows, bool clear,
                                       Interleave&& interleave) {
    if (++rows_started_ > height_) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    if (clear) {
        std::memset(out, 0, dst()->block_bytes());
    }
    for (unsigned int j = 0; j < src_size(); ++j) {
        rows[j] = src(j)->get(nullptr);
        if (rows[j] == nullptr) {
            release_inputs(j);
            dst()->release(0);
            return false;
        }
    }
    interleave(rows, out);
    bool released = true;
    for (unsigned int j = 0; j < src_size(); ++j) {
        released = src(j)->release() && released;
    }
    return dst()->release(dst()->block_bytes()) && released;
}

}  // namespace kel
