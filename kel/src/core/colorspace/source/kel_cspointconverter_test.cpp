/*
 * Checks the point converters at their end points, thresholds and neutral colours, through round
 * trips, and against reference values printed by a Python script. Most tests build converters on a
 * TestManager and pass them to run, which pads the input and returns the wanted outputs. The
 * factory and one-array tests also destroy what they made and then ask the manager for live
 * blocks, so a leak fails them. Exact comparisons are used where the arithmetic must give the same
 * double, tolerances elsewhere.
 */
#include "kel/src/core/colorspace/public/kel_cspointconverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/colorspace/public/kel_csdirectconverters.h"
#include "kel/src/core/colorspace/public/kel_csfromxyzconverters.h"
#include "kel/src/core/colorspace/public/kel_csparameter.h"
#include "kel/src/core/colorspace/public/kel_cspointconverterfactory.h"
#include "kel/src/core/colorspace/public/kel_cstoxyzconverters.h"
#include "kel/src/core/colorspace/source/kel_cscurves.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using C = KEL_ColorType;
using testing::TestManager;
using Values = std::vector<double>;

// Written out again here, so that a changed white in cs_curves makes these tests fail.
constexpr double white_x = 0.9643, white_z = 0.8251;

// The input is padded with zeros to four values, so a test can name only the channels that matter.
// outputs may be 4 at most, the size of the local array.
Values run(const KEL_CsPointConverter<double>& converter, Values in, std::size_t outputs) {
    in.resize(4, 0);
    double out[4] = {};
    converter.convert(in.data(), out);
    return Values(out, out + outputs);
}

void expect_near(const Values& actual, const Values& expected, double tolerance) {
    // A failed ASSERT leaves only this helper and the calling test goes on; here it keeps the loop
    // from indexing past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t j = 0; j < actual.size(); ++j) {
        EXPECT_NEAR(actual[j], expected[j], tolerance) << "value " << j;
    }
}

TEST(KelCsPointConverter, SrgbEnds) {
    TestManager job;
    Srgb2xyz<double> to(job);
    Xyz2srgb<double> from(job);
    const Values white = run(to, {1, 1, 1}, 3);
    EXPECT_NEAR(white[0], white_x, 2e-16);
    EXPECT_NEAR(white[1], 1, 2e-16);
    EXPECT_NEAR(white[2], white_z, 2e-16);
    // The two matrices are rounded and not exact inverses, so white need not come back as exactly
    // 1. It must not exceed 1, and it must still round to the top code at 8 and 16 bits.
    for (double v : run(from, white, 3)) {
        EXPECT_LE(v, 1.0);
        EXPECT_EQ(std::floor(255 * v + 0.5), 255);
        EXPECT_EQ(std::floor(65535 * v + 0.5), 65535);
    }
    EXPECT_EQ(run(to, {0, 0, 0}, 3), (Values{0, 0, 0}));
    // The threshold itself is decoded by division, the linear threshold encoded by product.
    const double division = 0.0392768 / 12.92;
    // Shows first that the two formulas differ at the threshold; otherwise the exact comparisons
    // below could not tell which branch was taken.
    ASSERT_NE(division, std::pow((0.0392768 + 0.055) / 1.055, 2.4));
    EXPECT_EQ(cs_curves::srgb_decode(0.0392768), division);
    // With red and blue at 0, Y is just the green weight 0.7169 times the decoded value.
    EXPECT_EQ(run(to, {0, 0.0392768, 0}, 3)[1], 0.7169 * division);
    EXPECT_EQ(cs_curves::srgb_encode(0.00304, 1 / 2.4), 12.92 * 0.00304);
    ASSERT_NE(12.92 * 0.00304, 1.055 * std::pow(0.00304, 1 / 2.4) - 0.055);
}

TEST(KelCsPointConverter, LabSlopeIsOneUnitBelow841Over108) {
    // Pins the stored slope bit for bit: the next double above it is 841 / 108. Replacing the
    // constant with the quotient would change it.
    EXPECT_EQ(std::nextafter(KEL_CsParameter::itulab_slope_, 8.0), 841.0 / 108);
    EXPECT_EQ(KEL_CsParameter::itulab_contact_p_, 216.0 / 24389);
}

TEST(KelCsPointConverter, GrayAndLightnessEnds) {
    TestManager job;
    Grayrev2xyz<double> grayrev(job);
    Xyz2grayrev<double> to_grayrev(job);
    Lstar2xyz<double> lstar(job);
    Xyz2lstar<double> to_lstar(job);
    // Reversed gray 1 is black and 0 is white, the opposite of plain gray.
    EXPECT_EQ(run(grayrev, {1}, 3), (Values{0, 0, 0}));
    expect_near(run(grayrev, {0}, 3), {white_x, 1, white_z}, 2e-16);
    EXPECT_EQ(run(to_grayrev, {0, 0, 0}, 1), (Values{1}));
    EXPECT_EQ(run(lstar, {0}, 3), (Values{0, 0, 0}));
    // Exact, because (100 + 16) / 116 is 1 and its cube is 1.
    EXPECT_EQ(run(lstar, {1}, 3)[1], 1);
    EXPECT_NEAR(run(to_lstar, {0, 1, 0}, 1)[0], 1, 1e-15);
    EXPECT_EQ(run(to_lstar, {0, 0, 0}, 1)[0], 0);
    // L* 50 is Y 0.18418...; and only Y is read.
    EXPECT_NEAR(run(lstar, {0.5}, 3)[1], 0.1841865185, 1e-9);
    EXPECT_NEAR(run(to_lstar, {5, 0.1841865185, -3}, 1)[0], 0.5, 1e-9);
}

TEST(KelCsPointConverter, AdobeRgbPassesNegativeValues) {
    TestManager job;
    Adobergb2xyz<double> to(job);
    Xyz2adobergb<double> from(job);
    // A negative channel is neither raised to the power nor clipped on the way to XYZ, so each
    // output is the red weight times -0.5.
    EXPECT_EQ(run(to, {-0.5, 0, 0}, 3), (Values{0.6097 * -0.5, 0.3111 * -0.5, 0.0195 * -0.5}));
    // Y alone has a negative red and blue linear value: not raised, clipped to 0.
    const Values rgb = run(from, {0, 1, 0}, 3);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 1);
    EXPECT_EQ(rgb[2], 0);
    // The looser tolerance allows for the rounded coefficients of the two matrices.
    expect_near(run(from, run(to, {0.2, 0.5, 0.7}, 3), 3), {0.2, 0.5, 0.7}, 2e-5);
}

TEST(KelCsPointConverter, LabNeutralsAndOffsets) {
    TestManager job;
    Itulab2cielabDEC<double, unsigned char> itu8(job);
    Itulab2cielabDEC<double, unsigned short> itu16(job);
    Xyz2itulab<double, unsigned char> to_itu8(job);
    Xyz2itulab<double, unsigned short> to_itu16(job);
    Icclab2xyz<double> icc(job);
    Xyz2icclab<double> to_icc(job);
    // Codes 128 and 96 cancel the 8-bit offsets: 170 * 128 / 255 - 85.333 = 0, and likewise for b.
    // The 16-bit case uses its own codes and offsets.
    expect_near(run(itu8, {0.5, 128 / 255.0, 96 / 255.0}, 3), {50, 0, 0}, 1e-12);
    expect_near(run(itu16, {0.5, 32768 / 65535.0, 24576 / 65535.0}, 3), {50, 0, 0}, 1e-12);
    const Values white = {white_x, 1, white_z};
    // White has a* and b* of 0, so the last two outputs are the bare offsets for the sample type.
    expect_near(run(to_itu8, white, 3), {1, 0.5019607843137255, 0.3764705882352941}, 1e-15);
    expect_near(run(to_itu16, white, 3), {1, 0.5000076295109483, 0.37500572213321126}, 1e-15);
    // ICC-Lab 128/255 is neutral at every depth: X / Xw = Y = Z / Zw.
    const Values gray = run(icc, {0.6, 128 / 255.0, 128 / 255.0}, 3);
    EXPECT_NEAR(gray[0] / white_x, gray[1], 1e-14);
    EXPECT_NEAR(gray[2] / white_z, gray[1], 1e-14);
    expect_near(run(to_icc, white, 3), {1, 128 / 255.0, 128 / 255.0}, 1e-15);
    expect_near(run(to_icc, run(icc, {0.3, 0.2, 0.8}, 3), 3), {0.3, 0.2, 0.8}, 1e-12);
}

TEST(KelCsPointConverter, DeviceConverters) {
    TestManager job;
    Rgb2cmykDEC<double> rgb2cmyk(job);
    Cmyk2rgbDEC<double> cmyk2rgb(job);
    Rgb2hslDEC<double> rgb2hsl(job);
    Hsl2rgbDEC<double> hsl2rgb(job);
    Ycbcr2srgbDEC<double> ycbcr2rgb(job);
    Rgb2ycbcrDEC<double> rgb2ycbcr(job);
    Rgb2grayDEC<double> rgb2gray(job);
    // Black reaches the branch where k is 1 and the other inks are set to 0.
    EXPECT_EQ(run(rgb2cmyk, {0, 0, 0}, 4), (Values{0, 0, 0, 1}));
    EXPECT_EQ(run(rgb2cmyk, {1, 1, 1}, 4), (Values{0, 0, 0, 0}));
    // The inks before black are 0.8, 0.4 and 0; their minimum is 0, so nothing moves to black.
    expect_near(run(rgb2cmyk, {0.2, 0.6, 1}, 4), {0.8, 0.4, 0, 0}, 1e-15);
    EXPECT_EQ(run(cmyk2rgb, {0.7, 0.1, 0, 0.4}, 3), (Values{0, 0.5, 0.6}));
    // Equal channels have no spread: hue and saturation must be exactly 0, and the lightness
    // exactly v.
    for (double v : {0.0, 0.3, 1.0}) {
        const Values hsl = run(rgb2hsl, {v, v, v}, 3);
        EXPECT_EQ(hsl[0], 0);
        EXPECT_EQ(hsl[1], 0);
        EXPECT_EQ(hsl[2], v);
    }
    // At saturation 0 the hue must have no influence.
    for (double h : {0.0, 0.4, 1.0}) {
        EXPECT_EQ(run(hsl2rgb, {h, 0, 0.35}, 3), (Values{0.35, 0.35, 0.35}));
    }
    // The hue in whole degrees: 0.5 degree rounds up, out-of-range hues are held at the ends.
    const Values one_degree = run(hsl2rgb, {1 / 360.0, 1, 0.5}, 3);
    // Half a degree plus 0.5 truncates to 1, the same whole degree as the hue before it.
    EXPECT_EQ(run(hsl2rgb, {0.5 / 360, 1, 0.5}, 3), one_degree);
    EXPECT_NE(run(hsl2rgb, {0, 1, 0.5}, 3), one_degree);
    EXPECT_EQ(run(hsl2rgb, {-0.2, 1, 0.5}, 3), run(hsl2rgb, {0, 1, 0.5}, 3));
    // 1.7 is held at 360 degrees, which wraps to the same red as hue 0.
    EXPECT_EQ(run(hsl2rgb, {1.7, 1, 0.5}, 3), run(hsl2rgb, {0, 1, 0.5}, 3));
    EXPECT_EQ(run(hsl2rgb, {1, 1, 0.5}, 3), (Values{1, 0, 0}));
    // Chroma at half range is neutral; clipping keeps every value in 0 ... 1.
    expect_near(run(ycbcr2rgb, {0.4, 0.5, 0.5}, 3), {0.4, 0.4, 0.4}, 1e-15);
    // Unclipped, red would be 1 + 1.402 * 0.5 = 1.701.
    EXPECT_EQ(run(ycbcr2rgb, {1, 1, 1}, 3)[0], 1);
    expect_near(run(rgb2ycbcr, {0.4, 0.4, 0.4}, 3), {0.4, 0.5, 0.5}, 1e-8);
    EXPECT_EQ(run(rgb2gray, {1, 1, 1}, 1)[0], 1);
}

template <class Class>
bool is(const KEL_CsPointConverter<double>* converter) {
    // A null converter gives false, so a missing one fails the expectation. A class derived from
    // Class would match too.
    return dynamic_cast<const Class*>(converter) != nullptr;
}

// The converters the factory gives for each colour type, by class.
template <class T>
void expect_factory() {
    TestManager job;
    KEL_CsPointConverterFactory<T> factory(job);
    // Pairs a colour type with the class checks for its converters to and from XYZ; function
    // pointers let the loop treat all types alike.
    struct Case {
        const C* type;
        bool (*is_to)(const KEL_CsPointConverter<double>*);
        bool (*is_from)(const KEL_CsPointConverter<double>*);
    };
    const Case cases[] = {
        {C::gray(), &is<Gray2xyz<double>>, &is<Xyz2gray<double>>},
        {C::gray_reverse(), &is<Grayrev2xyz<double>>, &is<Xyz2grayrev<double>>},
        {C::s_rgb(), &is<Srgb2xyz<double>>, &is<Xyz2srgb<double>>},
        {C::adobe_rgb(), &is<Adobergb2xyz<double>>, &is<Xyz2adobergb<double>>},
        {C::ycbcr(), &is<Ycbcr2xyz<double>>, &is<Xyz2ycbcr<double>>},
        {C::lstar(), &is<Lstar2xyz<double>>, &is<Xyz2lstar<double>>},
        {C::icc_lab(), &is<Icclab2xyz<double>>, &is<Xyz2icclab<double>>},
        {C::itu_lab(), &is<Itulab2xyz<double, T>>, &is<Xyz2itulab<double, T>>},
        {C::hsl(), &is<Hsl2xyz<double>>, &is<Xyz2hsl<double>>},
        {C::cmy(), &is<Cmy2xyz<double>>, &is<Xyz2cmy<double>>},
        {C::cmyk(), &is<Cmyk2xyz<double>>, &is<Xyz2cmyk<double>>},
    };
    for (const Case& c : cases) {
        KEL_CsPointConverter<double>* to = factory.create_toxyz_converter(c.type);
        KEL_CsPointConverter<double>* from = factory.create_fromxyz_converter(c.type);
        EXPECT_TRUE(c.is_to(to)) << c.type->name();
        EXPECT_TRUE(c.is_from(from)) << c.type->name();
        EXPECT_EQ(to->max_value(), std::numeric_limits<double>::max());
        kel_destroy(to);
        kel_destroy(from);
    }
    // Types without a converter, and null, must yield null. The cast gives the list one element
    // type, without which it could not be deduced.
    for (const C* type : {C::xyz(), C::none(), C::unknown(), static_cast<const C*>(nullptr)}) {
        EXPECT_EQ(factory.create_toxyz_converter(type), nullptr);
        EXPECT_EQ(factory.create_fromxyz_converter(type), nullptr);
    }
    // Holds only if each kel_destroy above returned its converter's memory to the manager.
    EXPECT_EQ(job.live_blocks(), 0);
}

// Both sample types are run because the ITU-Lab converters differ by T.
TEST(KelCsPointConverter, FactoryGivesOneConverterPerType) {
    expect_factory<unsigned char>();
    expect_factory<unsigned short>();
}

// Every converter gives the same values when source and destination are one array.
TEST(KelCsPointConverter, SourceAndDestinationMayBeOneArray) {
    // Declared before the owning vector, so the manager outlives the converters made from it, even
    // if the test ends early.
    TestManager job;
    using Owned =
        std::unique_ptr<KEL_CsPointConverter<double>, bool (*)(KEL_CsPointConverter<double>*)>;
    std::vector<std::pair<Owned, int>> all;
    // The ASSERT returns from the lambda only: a null converter is reported and not stored, and
    // the remaining ones are still tested.
    auto keep = [&](KEL_CsPointConverter<double>* converter, int outputs) {
        ASSERT_NE(converter, nullptr);
        all.emplace_back(Owned(converter, &kel_destroy<KEL_CsPointConverter<double>>), outputs);
    };
    KEL_CsPointConverterFactory<unsigned char> factory8(job);
    KEL_CsPointConverterFactory<unsigned short> factory16(job);
    for (const C* type : {C::gray(), C::gray_reverse(), C::s_rgb(), C::adobe_rgb(), C::ycbcr(),
                          C::lstar(), C::icc_lab(), C::itu_lab(), C::hsl(), C::cmy(), C::cmyk()}) {
        keep(factory8.create_toxyz_converter(type), 3);
        // To XYZ there are three outputs; from XYZ there are as many as the colour type has
        // channels.
        keep(factory8.create_fromxyz_converter(type), type->channels());
        keep(factory16.create_toxyz_converter(type), 3);
        keep(factory16.create_fromxyz_converter(type), type->channels());
    }
    // These are not handed out by the factory as such, so they are constructed directly.
    keep(kel_construct<Cielab2xyz<double>>(job), 3);
    keep(kel_construct<Xyz2cielab<double>>(job), 3);
    keep(kel_construct<Rgb2cmykDEC<double>>(job), 4);
    keep(kel_construct<Cmyk2rgbDEC<double>>(job), 3);
    keep(kel_construct<Rgb2hslDEC<double>>(job), 3);
    keep(kel_construct<Hsl2rgbDEC<double>>(job), 3);
    // Four values each, enough for CMYK; converters with fewer inputs ignore the rest. The third
    // row is the XYZ white.
    const Values inputs[] = {{0.1, 0.5, 0.9, 0.2},
                             {0.8, 0.3, 0.05, 0.6},
                             {0.9643, 1, 0.8251, 0},
                             {0.02, 0.01, 0.3, 0.9}};
    for (const auto& [converter, outputs] : all) {
        for (const Values& in : inputs) {
            double apart[4] = {};
            converter->convert(in.data(), apart);
            double together[4] = {in[0], in[1], in[2], in[3]};
            converter->convert(together, together);
            for (int j = 0; j < outputs; ++j) {
                // Compared exactly: both calls do the same arithmetic, so a difference means an
                // output was written before an input was read.
                EXPECT_EQ(together[j], apart[j]) << typeid(*converter).name() << " value " << j;
            }
        }
    }
    // The converters must be destroyed before the count, or they would still be live.
    all.clear();
    EXPECT_EQ(job.live_blocks(), 0);
}

// Reads the rest of the line as numbers split at white space. A word that is not a number becomes
// 0, since strtod's end pointer is not asked for.
std::vector<double> numbers(std::istringstream& in) {
    std::vector<double> values;
    std::string item;
    while (in >> item) {
        values.push_back(std::strtod(item.c_str(), nullptr));
    }
    return values;
}

// Needs MFP_SOURCE_DIR set to the source root, as the script path is built from it. Each output
// line holds a kind, three inputs and three expected outputs.
TEST(KelCsPointConverter, HslAgainstColorsys) {
    const std::string script = std::string(std::getenv("MFP_SOURCE_DIR")) +
                               "/kel/src/core/colorspace/source/kel_hsl_reference.py";
    std::istringstream reference(codec_test::python(script, {}));
    TestManager job;
    Rgb2hslDEC<double> rgb2hsl(job);
    Hsl2rgbDEC<double> hsl2rgb(job);
    int rgb_lines = 0, hsl_lines = 0;
    std::string line;
    while (std::getline(reference, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        const std::vector<double> v = numbers(fields);
        ASSERT_EQ(v.size(), 6u) << line;
        // Any kind other than rgb is run as HSL to RGB.
        const bool forward = kind == "rgb";
        const Values got =
            run(forward ? static_cast<const KEL_CsPointConverter<double>&>(rgb2hsl) : hsl2rgb,
                {v[0], v[1], v[2]}, 3);
        for (int j = 0; j < 3; ++j) {
            // A hue of 1 and of 0 is the same colour.
            const double expected = forward && j == 0 && got[0] - v[3] > 0.5 ? 1 : v[3 + j];
            ASSERT_NEAR(got[j], expected, 1e-9) << line << " value " << j;
        }
        ++(forward ? rgb_lines : hsl_lines);
    }
    // The counts, 6913 and 8640, make sure the script really printed its lines; with empty output
    // the loop would check nothing and pass.
    EXPECT_EQ(rgb_lines, 17 * 17 * 17 + 2000);
    EXPECT_EQ(hsl_lines, 360 * 4 * 6);
}

}  // namespace
}  // namespace kel
