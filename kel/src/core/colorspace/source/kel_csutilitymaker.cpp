/*
 * Chooses how an image is converted from one colour type to another and prepares the data for it.
 * set_converter picks a plan by source type, then target and bit depth, and leaves in utility_ a
 * method, perhaps an intermediate type, and a matrix or lookup table. Pairs without a direct plan
 * go to make_table_via_xyz. The result may be used only if set_converter returned true: the method
 * is stored before a table is allocated, so a failed call can leave a partial plan.
 */
#include "kel/src/core/colorspace/public/kel_csutilitymaker.h"

#include <cstring>

#include "kel/src/core/colorspace/public/kel_csintconverters.h"
#include "kel/src/core/colorspace/public/kel_csparameter.h"

namespace kel {

namespace P = KEL_CsParameter;
using C = KEL_ColorType;
using M = KEL_CsUtility::Method;

// Only stores the arguments; set_converter does the work. The colour types are compared by address
// and are not owned here.
template <class T>
KEL_CsUtilityMaker<T>::KEL_CsUtilityMaker(KEL_Manager& manager, const KEL_ColorType* src,
                                          const KEL_ColorType* dst, unsigned long bits, double step,
                                          unsigned long max)
    : KEL_Utility(manager),
      utility_(manager),
      src_color_type_(src),
      dst_color_type_(dst),
      bits_(bits),
      step_(step),
      max_(max) {}

template <class T>
KEL_CsUtilityMaker<T>::~KEL_CsUtilityMaker() {
    // The two XYZ converters belong to the maker; utility_ releases its tables itself.
    kel_destroy(to_xyz_);
    kel_destroy(from_xyz_);
}

template <class T>
bool KEL_CsUtilityMaker<T>::set_converter() {
    const C* src = src_color_type_;
    const C* dst = dst_color_type_;
    // Equal types need no plan, so utility_ is left as it was.
    if (src == dst) {
        return true;
    }
    // The tables hold samples of T: 1- and 8-bit images in bytes, 16-bit images in shorts.
    const unsigned long sample_bytes = bits_ / 8 == 0 ? 1 : bits_ / 8;
    // Must come before any table is built: tables are sized from bits_ but written as T. 1 and 8
    // bits need a one-byte T, 16 bits a two-byte T; anything else is refused.
    if (sample_bytes != sizeof(T)) {
        return false;
    }
    if (src == C::s_rgb()) {
        return plan_from_srgb();
    }
    // The order of tests matters. sRGB sources have left already, so every source reaching this
    // point first needs a step to sRGB before HSL.
    if (dst == C::hsl()) {
        return plan(M::colorspace_ptop, C::s_rgb());
    }
    if (src == C::gray()) {
        return plan_from_gray();
    }
    if (src == C::lstar()) {
        return plan_from_lstar();
    }
    if (src == C::gray_reverse()) {
        return plan_from_gray_reverse();
    }
    if (src == C::ycbcr()) {
        return plan_from_ycbcr();
    }
    if (src == C::cmy() && dst == C::s_rgb()) {
        // plan returns true, so the && merely runs the table step second and lets its failure
        // decide the result.
        return plan(M::lut) && complement_table(3);
    }
    if (src == C::cmyk() && dst == C::s_rgb()) {
        return plan(M::dlut) && make_dlut43(Cmyk2rgbINT<T>(manager()));
    }
    if (src == C::hsl()) {
        // The reverse of the HSL target: HSL to sRGB is done point by point, and other targets
        // continue from sRGB.
        return dst == C::s_rgb() ? plan(M::ptop) : plan(M::ptop_colorspace, C::s_rgb());
    }
    return make_table_via_xyz();
}

template <class T>
bool KEL_CsUtilityMaker<T>::plan_from_srgb() {
    const C* dst = dst_color_type_;
    if (dst == C::gray()) {
        return plan_matrix(M::matrix, nullptr, P::mtx_srgb2gray_, 1, 3);
    }
    if (dst == C::gray_reverse()) {
        // The matrix reduces three channels to gray and the table then inverts that one channel,
        // hence a single-channel table.
        return plan_matrix(M::matrix_lut, C::gray(), P::mtx_srgb2gray_, 1, 3) &&
               complement_table(1);
    }
    if (dst == C::ycbcr()) {
        return plan_matrix(M::matrix, nullptr, P::mtx_rgb2ycbcr_, 3, 3);
    }
    if (dst == C::cmy()) {
        return plan(M::lut) && complement_table(3);
    }
    if (dst == C::cmyk()) {
        return plan(M::dlut) && make_dlut3x(Rgb2cmykINT<T>(manager()), 4);
    }
    if (dst == C::hsl()) {
        return plan(M::ptop);
    }
    return make_table_via_xyz();
}

template <class T>
bool KEL_CsUtilityMaker<T>::plan_from_gray() {
    const C* dst = dst_color_type_;
    if (dst == C::s_rgb()) {
        return plan(M::special);
    }
    if (dst == C::ycbcr()) {
        return plan_matrix(M::matrix, nullptr, P::mtx_gray2ycbcr_, 3, 1);
    }
    if (dst == C::gray_reverse()) {
        // At 1 bit the inversion needs no table; deeper samples look up max_ - value.
        return bits_ == 1 ? plan(M::rewrite_not) : plan(M::lut) && complement_table(1);
    }
    // With only black and white left, the lightness curve has nothing to change, as L* maps 0 to 0
    // and 1 to 1.
    if (dst == C::lstar() && bits_ == 1) {
        return plan(M::rewrite);
    }
    return make_table_via_xyz();
}

template <class T>
bool KEL_CsUtilityMaker<T>::plan_from_lstar() {
    // Depths above 1 bit need the lightness curve and so a computed table.
    if (bits_ != 1) {
        return make_table_via_xyz();
    }
    return plan(dst_color_type_ == C::gray_reverse() ? M::rewrite_not : M::rewrite);
}

template <class T>
bool KEL_CsUtilityMaker<T>::plan_from_gray_reverse() {
    const C* dst = dst_color_type_;
    if (dst == C::s_rgb()) {
        // Here the table works before the matrix, on the single gray channel, so one channel is
        // enough although the target has three.
        return plan_matrix(M::lut_matrix, C::gray(), P::mtx_gray2rgb_, 3, 1) && complement_table(1);
    }
    if (dst == C::ycbcr()) {
        return plan_matrix(M::lut_matrix, C::gray(), P::mtx_gray2ycbcr_, 3, 1) &&
               complement_table(1);
    }
    // Tested before the plain gray case below, so that 1-bit images never allocate a table.
    if ((dst == C::gray() || dst == C::lstar()) && bits_ == 1) {
        return plan(M::rewrite_not);
    }
    if (dst == C::gray()) {
        return plan(M::lut) && complement_table(1);
    }
    return make_table_via_xyz();
}

template <class T>
bool KEL_CsUtilityMaker<T>::plan_from_ycbcr() {
    const C* dst = dst_color_type_;
    if (dst == C::s_rgb()) {
        return plan_matrix(M::matrix, nullptr, P::mtx_ycbcr2srgb_, 3, 3);
    }
    if (dst == C::gray()) {
        return plan_matrix(M::matrix, nullptr, P::mtx_ycbcr2gray_, 1, 3);
    }
    if (dst == C::gray_reverse()) {
        return plan_matrix(M::matrix_lut, C::gray(), P::mtx_ycbcr2gray_, 1, 3) &&
               complement_table(1);
    }
    // The remaining targets have no matrix of their own.
    return make_table_via_xyz();
}

template <class T>
bool KEL_CsUtilityMaker<T>::plan(std::uint32_t method, const KEL_ColorType* via) {
    // Both fields are written each time, so an intermediate type from an earlier plan does not
    // linger.
    utility_.method_ = method;
    utility_.via_color_type_ = via;
    return true;
}

template <class T>
bool KEL_CsUtilityMaker<T>::plan_matrix(std::uint32_t method, const KEL_ColorType* via,
                                        const double* values, unsigned short rows,
                                        unsigned short columns) {
    plan(method, via);
    create_matrix(values, rows, columns);
    return true;
}

template <class T>
void KEL_CsUtilityMaker<T>::create_matrix(const double* values, unsigned short rows,
                                          unsigned short columns) {
    KEL_Matrix<double>& matrix = utility_.matrix_;
    if (!matrix.reshape(rows, columns)) {
        return;
    }
    // values is row-major and must hold rows * columns numbers. In a 3 x 3 matrix k 5 goes to row
    // 1, column 2; with one column each k is its own row.
    for (unsigned int k = 0; k < unsigned{rows} * columns; ++k) {
        matrix.set(k / columns, k % columns, values[k]);
    }
}

template <class T>
bool KEL_CsUtilityMaker<T>::complement_table(unsigned long channels) {
    if (!utility_.malloc_lut(bits_, channels)) {
        return false;
    }
    // The table is allocated as bytes; the size check in set_converter guarantees that T matches
    // the bytes per sample used for its size.
    T* table = reinterpret_cast<T*>(utility_.lut_);
    const std::uint64_t entries = utility_.lut_entries_;
    for (std::uint64_t i = 0; i < entries; ++i) {
        // With max_ 255 entry 0 is 255 and entry 10 is 245. max_ must be the highest code for
        // bits_, or the last entries would wrap around.
        table[i] = static_cast<T>(max_ - i);
    }
    for (unsigned long c = 1; c < channels; ++c) {
        // The channels lie one after another, each with entries values, so channel c starts at c *
        // entries. Starting at 1 keeps the copied ranges apart.
        std::memcpy(table + c * entries, table, entries * sizeof(T));
    }
    return true;
}

// The members are defined in this source, so both sample types must be instantiated here for other
// sources to link.
template class KEL_CsUtilityMaker<unsigned char>;
template class KEL_CsUtilityMaker<unsigned short>;

}  // namespace kel
