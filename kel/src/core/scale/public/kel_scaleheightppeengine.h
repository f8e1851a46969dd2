#pragma once

#include "kel/src/core/scale/public/kel_scaleheightppengine.h"

namespace kel {

// Pixel-coverage enlargement of the height: an output row lies inside one source row, which
// it copies, or straddles two, which it blends by their covered shares. The last output row
// is always a copy.
template <class T, class R>
class KEL_ScaleHeightPPEEngine : public KEL_ScaleHeightPPEngine<T, R> {
public:
    explicit KEL_ScaleHeightPPEEngine(KEL_Manager& manager)
        : KEL_ScaleHeightPPEngine<T, R>(manager) {}
    ~KEL_ScaleHeightPPEEngine() override = default;

    bool execute() override;
    bool skip() override;

    using KEL_ScaleHeightPPEngine<T, R>::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long height) override;

private:
    template <bool Unsigned>
    void blend(const T* lower, T* out, double upper_share) const;
};

extern template class KEL_ScaleHeightPPEEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPEEngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPEEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPEEngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPEEngine<unsigned char, double>;
extern template class KEL_ScaleHeightPPEEngine<char, double>;
extern template class KEL_ScaleHeightPPEEngine<unsigned short, double>;
extern template class KEL_ScaleHeightPPEEngine<short, double>;

}  // namespace kel
