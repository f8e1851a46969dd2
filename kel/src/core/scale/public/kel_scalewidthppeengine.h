#pragma once

#include <cstdint>
#include <type_traits>

#include "kel/src/core/scale/public/kel_scalewidthppengine.h"

namespace kel {

// Pixel-coverage enlargement of rows: an output sample lies inside one input sample or
// straddles two neighbours, which it blends by their covered shares.
template <class T, class R>
class KEL_ScaleWidthPPEEngine : public KEL_ScaleWidthPPEngine<T, R> {
public:
    // Fixed point: raw 24-bit fractions; double: plain ones. 1 marks a sample inside one input.
    using Weight = std::conditional_t<std::is_same_v<R, double>, double, long>;

    explicit KEL_ScaleWidthPPEEngine(KEL_Manager& manager)
        : KEL_ScaleWidthPPEngine<T, R>(manager) {}
    ~KEL_ScaleWidthPPEEngine() override = default;

    // Gives back the index and weight tables, then the process engine's termination.
    bool terminate() override;
    bool execute() override;

    using KEL_ScaleWidthPPEngine<T, R>::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long width) override;

private:
    void fill_tables();
    template <bool Unsigned>
    bool execute_rounded();

    // Per output sample: the element offset of its left input sample and that sample's weight.
    std::uint64_t* indexes = nullptr;
    Weight* weights = nullptr;
};

extern template class KEL_ScaleWidthPPEEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPEEngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPEEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPEEngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPEEngine<unsigned char, double>;
extern template class KEL_ScaleWidthPPEEngine<char, double>;
extern template class KEL_ScaleWidthPPEEngine<unsigned short, double>;
extern template class KEL_ScaleWidthPPEEngine<short, double>;

}  // namespace kel
