#pragma once

#include <cstdint>
#include <type_traits>

#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

class KEL_RingBufferOutlineCopy;
struct KEL_ScaleSite;

// One-pass bilinear reduction of both axes over sample type T (unsigned char, char, unsigned
// short, short) in arithmetic R (KEL_FixedRealImpl<long, 24ul> or double): each output sample
// blends the four source samples around its centre, the row pair read once from a two-row
// window. Even whole ratios on both axes take the 2 x 2 mean. Width and height must both
// shrink.
template <class T, class R>
class KEL_ScaleShrinkLIEngine : public KEL_ProcessEngine {
public:
    // Fixed point: raw 24-bit fractions; double: plain ones.
    using Fraction = std::conditional_t<std::is_same_v<R, double>, double, long>;

    explicit KEL_ScaleShrinkLIEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ScaleShrinkLIEngine() override = default;

    // Gives back the column tables, their plan and the window, then the process engine's
    // termination.
    bool terminate() override;
    bool execute() override;
    bool skip() override;

    using KEL_ProcessEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long width, unsigned long height);

private:
    bool accepts(const KEL_Header& header) const;
    bool refuses_size(const KEL_Header& header, std::uint64_t width, std::uint64_t height) const;
    void fill_columns(std::uint64_t src_width);
    // The vector plan of the column tables, where the samples have one.
    bool plan_columns(const KEL_ScaleSite& site);
    // Brings the window to the row pair of the next output row.
    bool advance_window();
    bool even_ratios() const;
    template <bool Unsigned>
    void reduce_rows(const T* a, const T* b, T* out) const;

    KEL_RingBufferOutlineCopy* ring = nullptr;
    // Per output column the sample offset of its left source pixel and its fraction.
    std::uint64_t* column_offsets = nullptr;
    Fraction* column_fractions = nullptr;
    // The leading blocks of eight output columns planned for the vector row step.
    std::uint32_t* column_plan = nullptr;
    std::uint64_t planned_blocks = 0;
    std::uint64_t dst_height = 0;
    std::uint64_t dst_width = 0;
    std::uint64_t channels = 0;
    // Samples in one source row.
    std::uint64_t row_samples = 0;
    std::uint64_t dst_row_bytes = 0;
    double y_position = 0;
    double y_ratio = 0;
    // Fixed point: rounded down to 24 fraction bits; only the even-ratio test reads it.
    double x_ratio = 0;
    std::uint64_t advance_count = 0;
    std::uint64_t row_count = 0;
    bool is_unsigned = false;
};

extern template class KEL_ScaleShrinkLIEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleShrinkLIEngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleShrinkLIEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleShrinkLIEngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleShrinkLIEngine<unsigned char, double>;
extern template class KEL_ScaleShrinkLIEngine<char, double>;
extern template class KEL_ScaleShrinkLIEngine<unsigned short, double>;
extern template class KEL_ScaleShrinkLIEngine<short, double>;

}  // namespace kel
