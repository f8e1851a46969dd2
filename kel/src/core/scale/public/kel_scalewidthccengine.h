#pragma once

#include <cstdint>
#include <type_traits>

#include "kel/src/core/scale/public/kel_scalewidthengine.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

// Cubic-convolution row engine over sample type T (unsigned char, char, unsigned short,
// short) in arithmetic A (KEL_FixedRealImpl<long, 24ul> or double). Every position and weight
// is tabulated at initiation; a row is one copy into a padded row and four multiply-adds per
// output sample.
template <class T, class A>
class KEL_ScaleWidthCCEngine : public KEL_ScaleWidthEngine {
public:
    // A fixed-point table holds raw values; a double one plain doubles.
    using Value = std::conditional_t<std::is_same_v<A, double>, double, long>;
    // The leftmost tap's sample index in padded_line (fixed: shifted left by 24) and the
    // weights of the four taps, left to right.
    struct Tap {
        Value first_sample;
        Value w0;
        Value w1;
        Value w2;
        Value w3;
    };

    explicit KEL_ScaleWidthCCEngine(KEL_Manager& manager) : KEL_ScaleWidthEngine(manager) {}
    ~KEL_ScaleWidthCCEngine() override = default;

    // Gives back the taps and the padded row, then the process engine's termination.
    bool terminate() override;
    bool execute() override;

    using KEL_ScaleWidthEngine::initiate;
    // valid_bits above 0 and below the sample width narrows the clamp range to that many bits.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long width, double a, unsigned short valid_bits);

private:
    bool accepts(const KEL_Header& header) const;
    void fill_taps(double a);
    void set_clamp_range(const KEL_Header& header, unsigned short valid_bits);
    // Reads the next row into padded_line and repeats its end pixels; false when none.
    bool read_padded_row();
    template <bool Unsigned>
    bool execute_rounded();
    template <bool Unsigned>
    std::uint64_t vector_samples(T* out, long lo, long hi) const;

    // One input row with two extra pixels on each side: input pixel j is padded pixel j + 2.
    T* padded_line = nullptr;
    Tap* taps = nullptr;
    bool is_unsigned = false;
    T max_value = 0;
    T min_value = 0;
};

extern template class KEL_ScaleWidthCCEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthCCEngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthCCEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthCCEngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthCCEngine<unsigned char, double>;
extern template class KEL_ScaleWidthCCEngine<char, double>;
extern template class KEL_ScaleWidthCCEngine<unsigned short, double>;
extern template class KEL_ScaleWidthCCEngine<short, double>;

}  // namespace kel
