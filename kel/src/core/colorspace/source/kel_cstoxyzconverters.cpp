/*
 * Turns device and Lab values into XYZ relative to the D50 white. RGB channels are decoded to
 * linear light and weighted by a matrix; lightness and Lab values go through lab_g and are scaled
 * by the white. Reversed gray and ICC-Lab prepare a local value and delegate to a member
 * converter.
 */
#include "kel/src/core/colorspace/public/kel_cstoxyzconverters.h"

#include <cmath>

#include "kel/src/core/colorspace/source/kel_cscurves.h"

namespace kel {

using namespace cs_curves;

namespace {

// sRGB (D50-adapted) primaries: rows X, Y, Z; columns R, G, B.
constexpr double rgb2xyz_mat50[9] = {0.4361, 0.3851, 0.1431, 0.2225, 0.7169,
                                     0.0606, 0.0139, 0.0971, 0.7141};

double adobe_decode(double v) { return v > 0 ? std::pow(v, 2.2) : v; }

}  // namespace

Srgb2xyz<double>::Srgb2xyz(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {
    for (int k = 0; k < 9; ++k) {
        matrix_[k] = rgb2xyz_mat50[k];
    }
}

void Srgb2xyz<double>::convert(const double* src, double* dst) const {
    const double linear[3] = {srgb_decode(src[0]), srgb_decode(src[1]), srgb_decode(src[2])};
    multiply3(matrix_, linear, dst);
    // srgb_decode limits only the top, so negative input can still give negative sums; these
    // become 0. White needs no clipping beyond rounding: the X row adds up to 0.9643.
    dst[0] = clip01(dst[0]);
    dst[1] = clip01(dst[1]);
    dst[2] = clip01(dst[2]);
}

void Grayrev2xyz<double>::convert(const double* src, double* dst) const {
    const double gray = 1 - src[0];
    gray_.convert(&gray, dst);
}

void Adobergb2xyz<double>::convert(const double* src, double* dst) const {
    const double r = adobe_decode(src[0]), g = adobe_decode(src[1]), b = adobe_decode(src[2]);
    // Not clipped, unlike Srgb2xyz: red -0.5 alone gives X -0.30485.
    dst[0] = 0.6097 * r + 0.2053 * g + 0.1492 * b;
    dst[1] = 0.3111 * r + 0.6257 * g + 0.0632 * b;
    dst[2] = 0.0195 * r + 0.0609 * g + 0.7446 * b;
}

void Lstar2xyz<double>::convert(const double* src, double* dst) const {
    // Scales the input to L* 0 ... 100 first: 0.5 gives 66 / 116, cubed 0.184.
    const double y = lab_g((100 * src[0] + 16) / 116);
    dst[0] = white_x * y;
    dst[1] = y;
    dst[2] = white_z * y;
}

void Cielab2xyz<double>::convert(const double* src, double* dst) const {
    const double fy = (src[0] + 16) / 116;
    const double fx = src[1] / 500 + fy;
    // The minus sign inverts b* = 200 * (fy - fz).
    const double fz = src[2] / (-200) + fy;
    dst[0] = white_x * lab_g(fx);
    dst[1] = lab_g(fy);
    dst[2] = white_z * lab_g(fz);
}

void Icclab2xyz<double>::convert(const double* src, double* dst) const {
    // Code 128 / 255 becomes 0, the neutral axis; 0.6 becomes L* 60.
    const double lab[3] = {100 * src[0], 255 * src[1] - 128, 255 * src[2] - 128};
    cielab_.convert(lab, dst);
}

template class Itulab2xyz<double, unsigned char>;
template class Itulab2xyz<double, unsigned short>;

}  // namespace kel
