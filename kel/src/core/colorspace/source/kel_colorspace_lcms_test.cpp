// The XYZ converters and a whole plan against LittleCMS 2 on a 17-point grid plus random
// points.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "kel/src/core/colorspace/public/kel_csfromxyzconverters.h"
#include "kel/src/core/colorspace/public/kel_cstoxyzconverters.h"
#include "kel/src/core/colorspace/public/kel_csutilitymaker.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::TestManager;
using Triple = std::array<double, 3>;

// The 17 x 17 x 17 grid over 0 ... 1 and random points after it.
std::vector<Triple> unit_points() {
    std::vector<Triple> points;
    for (int r = 0; r <= 16; ++r) {
        for (int g = 0; g <= 16; ++g) {
            for (int b = 0; b <= 16; ++b) {
                points.push_back({r / 16.0, g / 16.0, b / 16.0});
            }
        }
    }
    // The fixed seed makes a failing point come up again on the next run, so the coordinates
    // printed by expect_near can be looked for. With the grid's 17 x 17 x 17 = 4913 points, the
    // 2000 random ones bring the total to 6913.
    std::mt19937 random(27);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int n = 0; n < 2000; ++n) {
        points.push_back({unit(random), unit(random), unit(random)});
    }
    return points;
}

// A LittleCMS double-precision transform, unoptimised.
class Transform {
public:
    // Takes ownership of both profiles, so callers can create them inside the argument list and
    // must not close them. A failed creation leaves transform_ null, which is why each test
    // asserts ok() before it converts a point.
    Transform(cmsHPROFILE from, cmsUInt32Number in, cmsHPROFILE to, cmsUInt32Number out,
              cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE)
        : from_(from), to_(to) {
        transform_ = cmsCreateTransform(from_, in, to_, out, INTENT_RELATIVE_COLORIMETRIC, flags);
    }
    // The transform goes first and the profiles it was built from after it. Copying is deleted
    // below because a second owner would delete and close the same handles again.
    ~Transform() {
        cmsDeleteTransform(transform_);
        cmsCloseProfile(from_);
        cmsCloseProfile(to_);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    bool ok() const { return transform_ != nullptr; }
    Triple operator()(const Triple& in) const {
        Triple out{};
        // The count of 1 is in pixels, not values: one pixel is the three consecutive doubles of a
        // Triple.
        cmsDoTransform(transform_, in.data(), out.data(), 1);
        return out;
    }

private:
    cmsHPROFILE from_;
    cmsHPROFILE to_;
    cmsHTRANSFORM transform_;
};

Triple convert(const KEL_CsPointConverter<double>& converter, const Triple& in) {
    Triple out{};
    converter.convert(in.data(), out.data());
    return out;
}

// ASSERT_NEAR returns from this helper only, not from the calling test. A bad point therefore
// reports its first wrong value and the caller's loop goes on to the next point.
void expect_near(const Triple& actual, const Triple& expected, double tolerance, const Triple& at) {
    for (int j = 0; j < 3; ++j) {
        ASSERT_NEAR(actual[j], expected[j], tolerance)
            << "value " << j << " at " << at[0] << ' ' << at[1] << ' ' << at[2];
    }
}

TEST(KelCsLittleCms, SrgbToAndFromXyz) {
    Transform to_xyz(cmsCreate_sRGBProfile(), TYPE_RGB_DBL, cmsCreateXYZProfile(), TYPE_XYZ_DBL);
    Transform to_srgb(cmsCreateXYZProfile(), TYPE_XYZ_DBL, cmsCreate_sRGBProfile(), TYPE_RGB_DBL);
    ASSERT_TRUE(to_xyz.ok() && to_srgb.ok());
    TestManager job;
    Srgb2xyz<double> srgb2xyz(job);
    Xyz2srgb<double> xyz2srgb(job);
    int in_gamut = 0;
    for (const Triple& rgb : unit_points()) {
        const Triple xyz = to_xyz(rgb);
        expect_near(convert(srgb2xyz, rgb), xyz, 2e-3, rgb);
        // The reference XYZ, not our own, feeds both inverse conversions, so an error in srgb2xyz
        // cannot hide or cause one here.
        const Triple back = to_srgb(xyz);
        // The double transform is not limited to 0 ... 1, so a point on the edge of the cube may
        // come back slightly outside it. Such points are left out of the comparison.
        if (std::all_of(back.begin(), back.end(), [](double v) { return v >= 0 && v <= 1; })) {
            expect_near(convert(xyz2srgb, xyz), back, 2e-3, rgb);
            ++in_gamut;
        }
    }
    // Keeps the filter above from emptying the test unnoticed. As 5000 is more than the 4913 grid
    // points, some random points must have been compared too.
    EXPECT_GT(in_gamut, 5000);
}

TEST(KelCsLittleCms, AdobeRgbToXyz) {
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE adobe = cmsCreateRGBProfile(&d65, &primaries, curves);
    // One curve serves all three channels, so it is freed once. The profile holds its own copy of
    // it by now.
    cmsFreeToneCurve(gamma);
    Transform to_xyz(adobe, TYPE_RGB_DBL, cmsCreateXYZProfile(), TYPE_XYZ_DBL);
    ASSERT_TRUE(to_xyz.ok());
    TestManager job;
    Adobergb2xyz<double> adobe2xyz(job);
    for (const Triple& rgb : unit_points()) {
        expect_near(convert(adobe2xyz, rgb), to_xyz(rgb), 2e-3, rgb);
    }
}

TEST(KelCsLittleCms, LabEquations) {
    const cmsCIEXYZ white = {0.9643, 1, 0.8251};
    TestManager job;
    // Both sides evaluate closed formulas in double here, with no profile or tone curve between
    // them, which is why 1e-9 can replace the 2e-3 of the tests above.
    Xyz2cielab<double> xyz2lab(job);
    Cielab2xyz<double> lab2xyz(job);
    for (const Triple& unit : unit_points()) {
        // XYZ up to a little above the white; L*a*b* over L* 0 ... 100, a* and b* -128 ... 127.
        const Triple xyz = {unit[0] * 1.1, unit[1] * 1.1, unit[2] * 1.1};
        cmsCIELab expected_lab;
        const cmsCIEXYZ in_xyz = {xyz[0], xyz[1], xyz[2]};
        cmsXYZ2Lab(&white, &expected_lab, &in_xyz);
        expect_near(convert(xyz2lab, xyz), {expected_lab.L, expected_lab.a, expected_lab.b}, 1e-9,
                    xyz);

        // Maps 0 to -128 and 1 to 127 for a* and b*, so 0.5 gives -0.5. Many of these triples are
        // no real colour, which is fine for comparing equations.
        const Triple lab = {unit[0] * 100, unit[1] * 255 - 128, unit[2] * 255 - 128};
        cmsCIEXYZ expected_xyz;
        const cmsCIELab in_lab = {lab[0], lab[1], lab[2]};
        cmsLab2XYZ(&white, &expected_xyz, &in_lab);
        expect_near(convert(lab2xyz, lab), {expected_xyz.X, expected_xyz.Y, expected_xyz.Z}, 1e-9,
                    lab);
    }
}

// The s_rgb to icc_lab plan at 8 bits: every grid entry against LittleCMS's sRGB to L*a*b* of
// the same inputs, as L* x 2.55 and a* + 128, b* + 128.
TEST(KelCsLittleCms, SrgbToIccLabPlan) {
    Transform to_lab(cmsCreate_sRGBProfile(), TYPE_RGB_DBL, cmsCreateLab4Profile(nullptr),
                     TYPE_Lab_DBL);
    ASSERT_TRUE(to_lab.ok());
    TestManager job;
    KEL_CsUtilityMaker<unsigned char> maker(job, KEL_ColorType::s_rgb(), KEL_ColorType::icc_lab(),
                                            8, 0.03125, 255);
    ASSERT_TRUE(maker.set_converter());
    const unsigned char* table = maker.utility().dlut_;
    ASSERT_NE(table, nullptr);
    // 35937 is 33 x 33 x 33, one entry for each step of 1/32 from 0 to 1 on three axes.
    ASSERT_EQ(maker.utility().dlut_points_, 35937u);
    auto clip = [](double v) { return std::clamp(v, 0.0, 255.0); };
    for (unsigned p = 0; p < 35937; ++p) {
        // Unpacks the entry number with blue running fastest. For p = 1090, 1090 / 1089 = 1, 1090
        // / 33 % 33 = 0 and 1090 % 33 = 1, giving (0.03125, 0, 0.03125).
        const Triple rgb = {(p / (33 * 33)) * 0.03125, (p / 33 % 33) * 0.03125, (p % 33) * 0.03125};
        const Triple lab = to_lab(rgb);
        // Brings the reference into the table's 8-bit range: L* 100 becomes 255, and a* 0 becomes
        // 128. The clip matters for a* or b* above 127, which would pass 255.
        const Triple encoded = {clip(lab[0] * 2.55), clip(lab[1] + 128), clip(lab[2] + 128)};
        const Triple ours = {double(table[p * 3]), double(table[p * 3 + 1]),
                             double(table[p * 3 + 2])};
        // The table holds whole numbers while encoded keeps its fraction, so a difference of up to
        // one 8-bit step is accepted.
        expect_near(ours, encoded, 1, rgb);
    }
}

}  // namespace
}  // namespace kel
