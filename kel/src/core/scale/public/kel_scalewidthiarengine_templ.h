#pragma once

#include <cstdint>

#include "kel/src/core/scale/public/kel_scalewidthengine.h"

namespace kel {

// Integer-ratio area averaging of rows over sample type T (unsigned char, char, unsigned
// short, short) with accumulator A (unsigned long or long): each output sample is the mean of
// block_width consecutive input samples of its channel, rounded half up. The input row is read
// in place.
template <class T, class A>
class KEL_ScaleWidthIAREngine : public KEL_ScaleWidthEngine {
public:
    explicit KEL_ScaleWidthIAREngine(KEL_Manager& manager) : KEL_ScaleWidthEngine(manager) {}
    ~KEL_ScaleWidthIAREngine() override = default;

    bool execute() override;

    using KEL_ScaleWidthEngine::initiate;
    // The output width must not exceed the source width.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long width) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    void set_divisor();

    // W / N: input pixels per output pixel.
    std::uint64_t block_width = 0;
    // k when block_width is 2^k (k from 1 to 63), else 0.
    std::uint64_t shift = 0;
    // Division by block_width as a multiply and a shift (exact for every block sum); 0 for
    // blocks too wide for it, which then divide.
    std::uint64_t multiplier = 0;
    unsigned multiplier_shift = 0;
};

extern template class KEL_ScaleWidthIAREngine<unsigned char, unsigned long>;
extern template class KEL_ScaleWidthIAREngine<unsigned short, unsigned long>;
extern template class KEL_ScaleWidthIAREngine<char, long>;
extern template class KEL_ScaleWidthIAREngine<short, long>;

}  // namespace kel
