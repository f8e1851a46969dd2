/*
 * Turns XYZ points relative to the D50 white into RGB, gray, lightness and Lab values. The RGB
 * converters multiply by a matrix into a local array and then apply a transfer curve, while the
 * lightness and Lab ones run lab_f on values divided by the white. Reversed gray and ICC-Lab
 * delegate to a member converter and rescale its result.
 */
#include "kel/src/core/colorspace/public/kel_csfromxyzconverters.h"

#include <cmath>

#include "kel/src/core/colorspace/source/kel_cscurves.h"

namespace kel {

using namespace cs_curves;

namespace {

// XYZ (D50 white) to linear sRGB: rows R, G, B; columns X, Y, Z.
constexpr double xyz2rgb_mtx50[9] = {3.133602571,  -1.616821401, -0.490742404,
                                     -0.978650316, 1.916061004,  0.033512902,
                                     0.072076558,  -0.229065545, 1.405359497};

constexpr double xyz2adobergb[9] = {1.962711, -0.610757, -0.34144, -0.97876, 1.916094,
                                    0.033486, 0.028651,  -0.14072, 1.349206};

}  // namespace

Xyz2srgb<double>::Xyz2srgb(KEL_Manager& manager)
    : KEL_CsPointConverter<double>(manager), exponent_(0.4166666666666667) {
    for (int k = 0; k < 9; ++k) {
        matrix_[k] = xyz2rgb_mtx50[k];
    }
}

void Xyz2srgb<double>::convert(const double* src, double* dst) const {
    double linear[3];
    multiply3(matrix_, src, linear);
    // Clipping comes before encoding because srgb_encode expects linear light within 0 ... 1;
    // colours outside the sRGB gamut end at the nearest limit per channel.
    dst[0] = srgb_encode(clip01(linear[0]), exponent_);
    dst[1] = srgb_encode(clip01(linear[1]), exponent_);
    dst[2] = srgb_encode(clip01(linear[2]), exponent_);
}

void Xyz2grayrev<double>::convert(const double* src, double* dst) const {
    double gray = 0;
    gray_.convert(src, &gray);
    dst[0] = 1 - gray;
}

void Xyz2adobergb<double>::convert(const double* src, double* dst) const {
    double linear[3];
    multiply3(xyz2adobergb, src, linear);
    for (int k = 0; k < 3; ++k) {
        const double v = linear[k];
        // std::pow of a negative base gives NaN for a fractional exponent, so negatives skip it
        // and clip01 makes them 0.
        dst[k] = clip01(v > 0 ? std::pow(v, exponent_) : v);
    }
}

void Xyz2lstar<double>::convert(const double* src, double* dst) const {
    // Y 1 gives (116 - 16) / 100 = 1; Y 0 gives 116 * 4 / 29 - 16 = 0.
    dst[0] = (116 * lab_f(src[1], exponent_) - 16) / 100;
}

void Xyz2cielab<double>::convert(const double* src, double* dst) const {
    const double fx = lab_f(src[0] / white_x, exponent_);
    const double fy = lab_f(src[1], exponent_);
    const double fz = lab_f(src[2] / white_z, exponent_);
    // For the white all three f values are 1, which gives 100, 0, 0.
    dst[0] = 116 * fy - 16;
    dst[1] = 500 * (fx - fy);
    dst[2] = 200 * (fy - fz);
}

void Xyz2icclab<double>::convert(const double* src, double* dst) const {
    double lab[3];
    cielab_.convert(src, lab);
    dst[0] = lab[0] / 100;
    dst[1] = lab[1] / 255 + ab_offset_;
    dst[2] = lab[2] / 255 + ab_offset_;
}

template class Xyz2itulab<double, unsigned char>;
template class Xyz2itulab<double, unsigned short>;

}  // namespace kel
