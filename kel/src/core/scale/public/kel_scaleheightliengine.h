#pragma once

#include <cstdint>

#include "kel/src/core/scale/public/kel_scaleheightengine.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

class KEL_RingBufferOutlineCopy;

// Linear-interpolation height engine over sample type T (unsigned char, char, unsigned short,
// short) in arithmetic R (KEL_FixedRealImpl<long, 24ul> or double): each output row blends
// the two source rows around its centre, taken from a three-row window with the edge rows
// repeated. One weight serves a whole row.
template <class T, class R>
class KEL_ScaleHeightLIEngine : public KEL_ScaleHeightEngine {
public:
    explicit KEL_ScaleHeightLIEngine(KEL_Manager& manager) : KEL_ScaleHeightEngine(manager) {}
    ~KEL_ScaleHeightLIEngine() override = default;

    bool terminate() override;
    bool execute() override;
    bool skip() override;

    using KEL_ScaleHeightEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long height) override;

private:
    bool accepts(const KEL_Header& header) const;
    // Skips the window up to the row before the output row's target row and fills the target.
    bool advance_window();
    // The output row at the position from the window.
    void write_row(unsigned char* out) const;
    template <bool Unsigned>
    void interpolate(const T* lo, const T* hi, T* out, double t) const;

    KEL_RingBufferOutlineCopy* ring = nullptr;
    std::uint64_t samples_per_row = 0;
    bool is_unsigned = false;
};

extern template class KEL_ScaleHeightLIEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightLIEngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightLIEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightLIEngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightLIEngine<unsigned char, double>;
extern template class KEL_ScaleHeightLIEngine<char, double>;
extern template class KEL_ScaleHeightLIEngine<unsigned short, double>;
extern template class KEL_ScaleHeightLIEngine<short, double>;

}  // namespace kel
