#pragma once

#include <cstdint>
#include <type_traits>

#include "kel/src/core/paintframe/public/kel_paintframeengine.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// Signed 8-bit samples are `char`.
static_assert(std::is_signed_v<char>, "char must be signed on this ABI");

// Whole-byte samples of type P painted with a colour given as values of type V: the colour
// is range-checked and converted once, then rows are painted by plain copies.
template <class V, class P>
class KEL_PaintFrame8xNBitsEngine : public KEL_PaintFrameEngine {
public:
    explicit KEL_PaintFrame8xNBitsEngine(KEL_Manager& manager)
        : KEL_PaintFrameEngine(manager), colors_(manager) {}
    ~KEL_PaintFrame8xNBitsEngine() override;

    bool terminate() override { return KEL_PaintFrameEngine::terminate(); }
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
    using KEL_PaintFrameEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long top, unsigned long bottom, unsigned long left,
                          unsigned long right, const KEL_Vector<V>& color);

    // The bits and data type of P.
    bool check_src_condition(const KEL_Header* header) const;

private:
    // Every colour value range-checked and converted to P.
    bool store_colors(const KEL_Vector<V>& color);
    // One row of colour pixels, the source of every painted sample.
    bool make_color_row();

    KEL_Vector<P> colors_;
    unsigned char* color_row_ = nullptr;
    std::uint64_t row_bytes_ = 0;
    std::uint64_t pixel_bytes_ = 0;
};

#define KEL_PAINTFRAME_TYPES(X)     \
    X(int, char)                    \
    X(int, short)                   \
    X(int, int)                     \
    X(unsigned int, unsigned char)  \
    X(unsigned int, unsigned short) \
    X(unsigned int, unsigned int)   \
    X(float, float)                 \
    X(double, double)

#define KEL_PAINTFRAME_EXTERN(V, P) extern template class KEL_PaintFrame8xNBitsEngine<V, P>;
KEL_PAINTFRAME_TYPES(KEL_PAINTFRAME_EXTERN)
#undef KEL_PAINTFRAME_EXTERN

}  // namespace kel
