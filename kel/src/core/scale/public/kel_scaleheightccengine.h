#pragma once

#include <cstdint>

#include "kel/src/core/scale/public/kel_scaleheightengine.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

class KEL_RingBufferOutlineCopy;

// Cubic-convolution height engine over sample type T (unsigned char, char, unsigned short,
// short) in arithmetic A (KEL_FixedRealImpl<long, 24ul> or double). Source rows come through a
// five-row window; the four weights of an output row are worked out once for all its samples.
template <class T, class A>
class KEL_ScaleHeightCCEngine : public KEL_ScaleHeightEngine {
public:
    explicit KEL_ScaleHeightCCEngine(KEL_Manager& manager) : KEL_ScaleHeightEngine(manager) {}
    ~KEL_ScaleHeightCCEngine() override = default;

    bool terminate() override;
    bool execute() override;
    bool skip() override;

    using KEL_ScaleHeightEngine::initiate;
    // The last argument is always 0: the full range of the sample type.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long height, double a, unsigned short valid_bits);

private:
    bool accepts(const KEL_Header& header) const;
    // Skips the window up to the output row's target row; fill completes it.
    bool advance_window(bool fill);
    // The output row at the position from the window.
    void write_row(unsigned char* out) const;
    void interpolate(const T* const rows[4], T* out, double t) const;

    KEL_RingBufferOutlineCopy* ring = nullptr;
    std::uint64_t samples_per_row = 0;
    bool is_unsigned = false;
    double kernel_param = 0;
    T clip_max = 0;
    T clip_min = 0;
};

extern template class KEL_ScaleHeightCCEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightCCEngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightCCEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightCCEngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightCCEngine<unsigned char, double>;
extern template class KEL_ScaleHeightCCEngine<char, double>;
extern template class KEL_ScaleHeightCCEngine<unsigned short, double>;
extern template class KEL_ScaleHeightCCEngine<short, double>;

}  // namespace kel
