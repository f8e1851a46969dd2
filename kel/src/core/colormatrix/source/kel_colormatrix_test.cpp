/*
 * Checks the colour matrix from the outside: a typical test fills an Image, describes the call as
 * a Request and lets image_test::run drive the chain and return an Outcome. append turns a Request
 * into the matrix and vectors that KEL_ColorMatrix takes, and apply wraps it for tests that only
 * need the result. Covered are pixel values in both arithmetics, the identity shortcut, clipping,
 * the choice of engine and the details reported for a refused build.
 */
#include "kel/src/core/colormatrix/public/kel_colormatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "kel/src/core/colormatrix/public/kel_colormatrix3x3_8xnbits.h"
#include "kel/src/core/colormatrix/public/kel_colormatrix3x3_8xnbitsengine_templ.h"
#include "kel/src/core/colormatrix/public/kel_colormatrix8xnbits.h"
#include "kel/src/core/colormatrix/public/kel_colormatrix8xnbitsengine_templ.h"
#include "kel/src/core/colormatrix/source/kel_colormatrixstatus.h"
#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using image_test::as_bytes;
using image_test::as_samples;
using image_test::Image;
using image_test::Job;
using image_test::Outcome;
namespace cs = colormatrix_status;

using Values = std::vector<double>;

// The parameters of one engine call, with the matrix in row-major order. An empty pre or post
// makes append pass a null pointer, which is not the same as a vector of zeros: IdentityShortCut
// expects the zeros to prevent the shortcut.
struct Request {
    Request(std::uint32_t rows, std::uint32_t columns, Values matrix,
            std::optional<Values> pre = {}, std::optional<Values> post = {},
            const KEL_ColorType* color = nullptr, bool fixed = false)
        : rows(rows),
          columns(columns),
          matrix(std::move(matrix)),
          pre(std::move(pre)),
          post(std::move(post)),
          color(color),
          fixed(fixed) {}
    std::uint32_t rows;
    std::uint32_t columns;
    Values matrix;
    std::optional<Values> pre;
    std::optional<Values> post;
    const KEL_ColorType* color;
    bool fixed;
};

const Values identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

Image rgb8(std::vector<unsigned char> samples) {
    Image image;
    image.channels = 3;
    image.color = KEL_ColorType::s_rgb();
    // The width has to be taken before the next statement moves samples away.
    image.width = samples.size() / 3;
    image.bytes = std::move(samples);
    return image;
}

KEL_Engine* append(Job& job, KEL_Engine* previous, const Request& r) {
    KEL_Matrix<double> matrix(job, r.rows, r.columns);
    for (std::uint32_t k = 0; k < r.matrix.size(); ++k) {
        matrix.set(k / r.columns, k % r.columns, r.matrix[k]);
    }
    auto vector = [&](const std::optional<Values>& values) {
        KEL_Vector<double> v(job);
        for (double x : values.value_or(Values{})) {
            v.push_back(x);
        }
        return v;
    };
    const KEL_Vector<double> pre = vector(r.pre);
    const KEL_Vector<double> post = vector(r.post);
    // The matrix, the vectors and the KEL_ColorMatrix all end with this function, so an engine
    // must have copied what it needs by the time it is returned.
    return KEL_ColorMatrix(job).engine(previous, matrix, r.pre ? &pre : nullptr,
                                       r.post ? &post : nullptr, r.color, r.fixed);
}

Outcome apply(const Image& in, const Request& r) {
    return image_test::run(
        &in, [&](Job& job, KEL_Engine* previous) { return append(job, previous, r); });
}

// One 8-bit RGB input with the output expected from both the double and the fixed-point engine.
// gtest builds the test name from name, so it has to be unique and alphanumeric.
struct ValueCase {
    const char* name;
    Request request;
    std::vector<unsigned char> in;
    std::vector<unsigned char> out;
};

class ColorMatrixValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ColorMatrixValues, EightBitInBothArithmetics) {
    for (bool fixed : {false, true}) {
        Request r = GetParam().request;
        r.fixed = fixed;
        const Outcome out = apply(rgb8(GetParam().in), r);
        ASSERT_TRUE(out.built) << out.message << " line " << out.line;
        EXPECT_FALSE(out.passed_through);
        EXPECT_EQ(out.image.bytes, GetParam().out) << (fixed ? "fixed" : "double");
        EXPECT_EQ(out.status, 0u);
    }
}

// Outputs are rounded and kept within 0..255. PostOffset gives 20 + 128 = 148;
// PreOffsetClipsAtZero has 20 - 128 = -108, hence 0. ExactHalfOfAccumulator takes 127.5 up to 128
// and 400 down to 255. In TruncatedCoefficientsStillReachWhite the fixed coefficients are 5033164,
// 10066329 and 1677721, which sum to 2^24 - 2, so white lands just under 255 and rounding has to
// restore it. FourOutputChannels ends with 10 + 20 + 60 = 90.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorMatrixValues,
    ::testing::Values(
        ValueCase{
            "PostOffset", {3, 3, identity, {}, Values{0, 128, 128}}, {10, 20, 30}, {10, 148, 158}},
        ValueCase{"PreOffsetClipsAtZero",
                  {3, 3, identity, Values{0, -128, -128}},
                  {10, 20, 30},
                  {10, 0, 0}},
        ValueCase{"HalfRoundsUp", {3, 3, {0.5, 0, 0, 0, 1, 0, 0, 0, 1}}, {1, 7, 9}, {1, 7, 9}},
        ValueCase{"ExactHalfOfAccumulator",
                  {3, 3, {0.5, 0, 0, 0, 0.5, 0, 0, 0, 2}},
                  {255, 254, 200},
                  {128, 127, 255}},
        ValueCase{"TruncatedCoefficientsStillReachWhite",
                  {1, 3, {0.3, 0.6, 0.1}, {}, {}, KEL_ColorType::gray()},
                  {255, 255, 255, 100, 150, 200},
                  {255, 140}},
        ValueCase{
            "FourOutputChannels",
            {4, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.25, 0.25, 0.5}, {}, {}, KEL_ColorType::cmyk()},
            {40, 80, 120},
            {40, 80, 120, 90}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shortcut is expected for an identity without offsets and without a change of colour type. An
// entry may differ from 1 by 2^-52, the double epsilon, but not by 2^-51.
TEST(ColorMatrix, IdentityShortCut) {
    struct Case {
        const char* name;
        Request request;
        bool passes;
    } cases[] = {
        {"plain", {3, 3, identity}, true},
        {"same colour type", {3, 3, identity, {}, {}, KEL_ColorType::s_rgb()}, true},
        {"1 + 2^-52", {3, 3, {1 + 0x1p-52, 0, 0, 0, 1, 0, 0, 0, 1}}, true},
        {"1 + 2^-51", {3, 3, {1 + 0x1p-51, 0, 0, 0, 1, 0, 0, 0, 1}}, false},
        {"other colour type", {3, 3, identity, {}, {}, KEL_ColorType::ycbcr()}, false},
        {"zero post-offset", {3, 3, identity, {}, Values{0, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        const Outcome out = apply(rgb8({10, 20, 30}), c.request);
        ASSERT_TRUE(out.built) << c.name;
        // The pixels would be the same through an engine, so this flag is what tells the two paths
        // apart.
        EXPECT_EQ(out.passed_through, c.passes) << c.name;
        EXPECT_EQ(out.status, 0u) << c.name;
        EXPECT_EQ(out.image.bytes, (std::vector<unsigned char>{10, 20, 30})) << c.name;
    }
}

// 0.3 x 2^24 is 5033164.8, which truncates to 5033164; for -0.3, rounding down would give -5033165
// instead of -5033164. The destination starts as 5 x 5 and must take the shape of the source.
TEST(ColorMatrix, RemakeMatrixTruncatesTowardZero) {
    Job job;
    KEL_Matrix<double> m(job, 1, 3);
    m.set(0, 0, 0.3);
    m.set(0, 1, -0.3);
    m.set(0, 2, 1.0);
    KEL_Matrix<KEL_FixedReal> fixed(job, 5, 5);
    ASSERT_TRUE(KEL_ColorMatrix(job).remake_matrix(m, fixed));
    EXPECT_EQ(fixed.rows(), 1u);
    EXPECT_EQ(fixed.columns(), 3u);
    EXPECT_EQ(fixed(0, 0).raw(), 5033164);
    EXPECT_EQ(fixed(0, 1).raw(), -5033164);
    EXPECT_EQ(fixed(0, 2).raw(), 1L << 24);
    // Row 1 lies outside the 1 x 3 result, and reading it is expected to give zero.
    EXPECT_EQ(fixed(1, 0).raw(), 0);
}

// Only the first matrix row holds the NaN, so the other two samples stay as they were. NaN
// compares false with every bound, so the limit has to settle on a value before the cast to an
// integer; the test pins it to 255.
TEST(ColorMatrix, NanGivesTheMaximumInDouble) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Outcome out = apply(rgb8({10, 20, 30}), {3, 3, {nan, 0, 0, 0, 1, 0, 0, 0, 1}});
    ASSERT_TRUE(out.built);
    EXPECT_EQ(out.image.bytes, (std::vector<unsigned char>{255, 20, 30}));
}

// Both arithmetics must give 80000 clipped to 65535, -1000 clipped to 0, and 32768.5 rounded up to
// 32769.
TEST(ColorMatrix, SixteenBitClipsAtBothEnds) {
    Image in;
    in.bits = 16;
    in.channels = 3;
    in.color = KEL_ColorType::s_rgb();
    in.bytes = as_bytes(std::vector<std::uint16_t>{40000, 1000, 32768});
    for (bool fixed : {false, true}) {
        const Outcome out =
            apply(in, {3, 3, {2, 0, 0, 0, -1, 0, 0, 0, 1}, {}, Values{0, 0, 0.5}, nullptr, fixed});
        ASSERT_TRUE(out.built) << out.message;
        EXPECT_EQ(as_samples<std::uint16_t>(out.image.bytes),
                  (std::vector<std::uint16_t>{65535, 0, 32769}));
    }
}

// The request asks for fixed point, yet build_family uses double engines for floating samples, so
// -0.25 and 1.5 survive. Both are exact in float, which allows comparing with equality.
TEST(ColorMatrix, FloatingSamplesAreNotClipped) {
    Image f32;
    f32.bits = 32;
    f32.type = KEL_DataType::floating_id;
    f32.channels = 3;
    f32.color = KEL_ColorType::s_rgb();
    f32.bytes = as_bytes(std::vector<float>{1, 1, 1});
    Image f64 = f32;
    f64.bits = 64;
    f64.bytes = as_bytes(std::vector<double>{1, 1, 1});
    const Request r{3, 3, {-0.25, 0, 0, 0, 1.5, 0, 0, 0, 1}, {}, {}, nullptr, true};
    const Outcome a = apply(f32, r);
    const Outcome b = apply(f64, r);
    ASSERT_TRUE(a.built && b.built);
    EXPECT_EQ(as_samples<float>(a.image.bytes), (std::vector<float>{-0.25f, 1.5f, 1}));
    EXPECT_EQ(as_samples<double>(b.image.bytes), (std::vector<double>{-0.25, 1.5, 1}));
}

// Which engine the operation chose for the shape and the arithmetic.
TEST(ColorMatrix, ShapeAndArithmeticChooseTheEngine) {
    struct Case {
        const char* name;
        Request request;
        std::uint16_t bits;
        bool (*is_expected)(KEL_Engine*);
    } cases[] = {
        {"1x3",
         {1, 3, {0.3, 0.6, 0.1}, {}, {}, KEL_ColorType::gray()},
         8,
         [](KEL_Engine* e) {
             return dynamic_cast<KEL_ColorMatrix8xNbitsEngine<double, unsigned char>*>(e) !=
                    nullptr;
         }},
        {"3x3",
         {3, 3, {0.5, 0, 0, 0, 1, 0, 0, 0, 1}},
         8,
         [](KEL_Engine* e) {
             return dynamic_cast<KEL_ColorMatrix3x3_8xNbitsEngine<double, unsigned char>*>(e) !=
                    nullptr;
         }},
        {"4x3",
         {4, 3, Values(12, 0.25), {}, {}, KEL_ColorType::cmyk()},
         8,
         [](KEL_Engine* e) {
             return dynamic_cast<KEL_ColorMatrix8xNbitsEngine<double, unsigned char>*>(e) !=
                    nullptr;
         }},
        {"3x3 fixed 16-bit",
         {3, 3, {0.5, 0, 0, 0, 1, 0, 0, 0, 1}, {}, {}, nullptr, true},
         16,
         [](KEL_Engine* e) {
             return dynamic_cast<KEL_ColorMatrix3x3_8xNbitsEngine<KEL_FixedReal, unsigned short>*>(
                        e) != nullptr;
         }},
    };
    for (const Case& c : cases) {
        Image in = rgb8({1, 2, 3});
        in.bits = c.bits;
        in.bytes.resize(in.row_bytes());
        bool expected = false;
        const Outcome out = image_test::run(&in, [&](Job& job, KEL_Engine* previous) {
            KEL_Engine* e = append(job, previous, c.request);
            // The engine is examined inside the callback, while the chain is still being built. A
            // refused build returns null, dynamic_cast of null is null, and the case then fails
            // instead of crashing.
            expected = c.is_expected(e);
            return e;
        });
        EXPECT_TRUE(out.built && expected) << c.name << ": " << out.message;
    }
}

// One build that must fail, with the code, site and line its status has to carry. input defaults
// to a single RGB pixel, so only cases about sample types replace it.
struct Refusal {
    const char* name;
    unsigned int code;
    cs::Site site;
    unsigned int line;
    std::function<KEL_Engine*(Job&, KEL_Engine*)> build;
    Image input = rgb8({1, 2, 3});
};

Request plain(std::uint32_t rows, std::uint32_t columns) {
    // Filling with 0.5 keeps the matrix from being an identity, so the shortcut cannot hide a
    // refusal.
    return {rows, columns, Values(std::size_t{rows} * columns, 0.5)};
}

// Calls a sub-operation directly with no previous engine, because KEL_ColorMatrix refuses a null
// input itself before a sub-operation would see it.
template <class Sub>
KEL_Engine* sub_without_input(Job& job, KEL_Engine*) {
    KEL_Matrix<double> m(job, 3, 3);
    return Sub(job).engine(nullptr, m, nullptr, nullptr, nullptr, false);
}

Image typed(const KEL_DataType* type, std::uint16_t bits) {
    Image in = rgb8({1, 2, 3});
    in.type = type;
    in.bits = bits;
    in.bytes.resize(in.row_bytes());
    return in;
}

TEST(ColorMatrix, RefusalsNameTheirSite) {
    const auto with = [](Request r) {
        // r is captured by value because the builder is stored in cases and runs after with has
        // returned.
        return [r](Job& job, KEL_Engine* previous) { return append(job, previous, r); };
    };
    Request fixed33 = plain(3, 3);
    fixed33.fixed = true;
    Request fixed13 = plain(1, 3);
    fixed13.fixed = true;
    fixed13.color = KEL_ColorType::gray();
    Request double13 = plain(1, 3);
    double13.color = KEL_ColorType::gray();
    Request short_pre = plain(3, 3);
    short_pre.pre = Values{1, 2};
    Request short_post = plain(3, 3);
    short_post.post = Values{1, 2};
    // The site shows how far each request got. A 32-bit unsigned image passes build_family, which
    // picks the unsigned short engine for any width but 8, and is then refused by the engine. Two
    // offset values for three channels are refused there too, as are four rows when the colour
    // type stays s_rgb.
    const Refusal cases[] = {
        {"no input", KEL_ERROR_INVALID_PARAM, cs::front, 52,
         [](Job& job, KEL_Engine*) {
             KEL_Matrix<double> m(job, 3, 3);
             return KEL_ColorMatrix(job).engine(nullptr, m, nullptr, nullptr, nullptr, false);
         }},
        {"columns", KEL_ERROR_INVALID_PARAM, cs::front, 61, with(plain(3, 4))},
        {"3x3 no input", KEL_ERROR_INVALID_PARAM, cs::three_by_three.site, 82,
         sub_without_input<KEL_ColorMatrix3x3_8xNbits>},
        {"8xN no input", KEL_ERROR_INVALID_PARAM, cs::general.site, 83,
         sub_without_input<KEL_ColorMatrix8xNbits>},
        {"3x3 fixed signed", KEL_ERROR_NOT_SUPPORTED, cs::three_by_three.site, 135, with(fixed33),
         typed(KEL_DataType::s_integer_id, 8)},
        {"8xN fixed signed", KEL_ERROR_NOT_SUPPORTED, cs::general.site, 136, with(fixed13),
         typed(KEL_DataType::s_integer_id, 8)},
        {"3x3 double signed", KEL_ERROR_NOT_SUPPORTED, cs::three_by_three.site, 160,
         with(plain(3, 3)), typed(KEL_DataType::s_integer_id, 16)},
        {"8xN double signed", KEL_ERROR_NOT_SUPPORTED, cs::general.site, 161, with(double13),
         typed(KEL_DataType::s_integer_id, 16)},
        {"32-bit unsigned", KEL_ERROR_NOT_SUPPORTED, cs::engine, 62, with(plain(3, 3)),
         typed(KEL_DataType::u_integer_id, 32)},
        {"pre-offset length", KEL_ERROR_INVALID_PARAM, cs::engine, 80, with(short_pre)},
        {"post-offset length", KEL_ERROR_INVALID_PARAM, cs::engine, 91, with(short_post)},
        {"four channels of s_rgb", KEL_ERROR_INVALID_PARAM, cs::engine, 103, with(plain(4, 3))},
    };
    for (const Refusal& c : cases) {
        const Outcome out = image_test::run(&c.input, c.build);
        EXPECT_FALSE(out.built) << c.name;
        EXPECT_EQ(out.status, c.code) << c.name;
        EXPECT_EQ(out.message, c.site.text) << c.name;
        // The status holds the file without its directory while site.path has the full path, so
        // the prefix is added first.
        EXPECT_EQ(std::string("kel/src/core/colormatrix/source/") + out.file, c.site.path)
            << c.name;
        EXPECT_EQ(out.line, c.line) << c.name;
    }
}

}  // namespace
}  // namespace kel
