#pragma once

// The fixed constants of colour conversion, shared read-only. Matrices are row by row, one row
// per output channel.
namespace kel::KEL_CsParameter {

inline constexpr double mtx_srgb2gray_[1 * 3] = {0.298992944, 0.587015974, 0.113991082};
inline constexpr double mtx_rgb2ycbcr_[3 * 3] = {0.298992944, 0.587015974,  0.113991082,
                                                 -0.16873191, -0.331273123, 0.500005033,
                                                 0.500005033, -0.418698983, -0.08130605};
inline constexpr double mtx_gray2ycbcr_[3 * 1] = {1, 0, 0};
inline constexpr double mtx_gray2rgb_[3 * 1] = {1, 1, 1};
inline constexpr double mtx_ycbcr2srgb_[3 * 3] = {1, 0, 1.402, 1, -0.3441, -0.7141, 1, 1.772, 0};
inline constexpr double mtx_ycbcr2gray_[1 * 3] = {1, 0, 0};

// Slope of the linear part of the L*a*b* function: one unit in the last place below the double
// nearest to 841/108, as the stored tables were made with it.
inline constexpr double itulab_slope_ = 7.787037037037036;
// Where the cube root meets the linear part: the double nearest to 216/24389.
inline constexpr double itulab_contact_p_ = 0.008856451679035631;

}  // namespace kel::KEL_CsParameter
