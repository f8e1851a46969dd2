/*
 * Checks the colour conversion planner from outside: which kind of plan it picks for a pair of
 * colour types, what its matrices and tables contain, and how it behaves on bad input or memory
 * shortage. The plan choices are compared with a CSV file, the table contents with the converters
 * run directly at the same sample values. Most tests go through Planned, which owns a manager and
 * a maker and plans on construction; the refusal and shortage tests build the maker by hand,
 * because they inspect the manager after the maker is gone.
 */
#include "kel/src/core/colorspace/public/kel_csutilitymaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kel/src/core/colorspace/public/kel_csfromxyzconverters.h"
#include "kel/src/core/colorspace/public/kel_csintconverters.h"
#include "kel/src/core/colorspace/public/kel_csparameter.h"
#include "kel/src/core/colorspace/public/kel_cstoxyzconverters.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using C = KEL_ColorType;
using testing::TestManager;

// 1/32 is exact in binary, so k * step equals the planner's repeatedly added axis value bit for
// bit. The grid tests can therefore compare with EXPECT_EQ instead of a tolerance.
constexpr double step = 0.03125;

// Looks a CSV name up among the twelve convertible types and returns null when nothing matches.
// none and unknown are not in the list.
const C* type_named(const std::string& name) {
    for (const C* type :
         {C::gray(), C::gray_reverse(), C::lstar(), C::s_rgb(), C::adobe_rgb(), C::ycbcr(),
          C::hsl(), C::icc_lab(), C::itu_lab(), C::xyz(), C::cmy(), C::cmyk()}) {
        if (name == type->name()) {
            return type;
        }
    }
    return nullptr;
}

// One line of testdata/colorspace/plan.csv.
struct PlanRow {
    // via is the intermediate colour type, with the word none where the plan has no intermediate.
    std::string from, to, via;
    unsigned long bits = 0;
    // Numeric value of the plan's method_, so renumbering those constants means changing the CSV
    // too.
    std::uint32_t kind = 0;
    std::uint64_t lut_bytes = 0, dlut_bytes = 0;
};

// Needs MFP_SOURCE_DIR in the environment. A file that does not open gives an empty list, which
// the row count check in PlansEveryPairAsTabled turns into a failure.
std::vector<PlanRow> expected_plans() {
    std::ifstream in(std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/colorspace/plan.csv");
    std::vector<PlanRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Turning commas into spaces lets >> split the fields. Names therefore may not contain
        // spaces, and no field may be left empty, or the later ones would shift.
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        PlanRow row;
        fields >> row.from >> row.to >> row.bits >> row.kind >> row.via >> row.lut_bytes >>
            row.dlut_bytes;
        rows.push_back(row);
    }
    return rows;
}

// Plans one pair on construction and keeps manager and maker alive together. The pointers from
// lut() and dlut() belong to the plan, so they are usable only while this object lives.
template <class T>
class Planned {
public:
    // maker_ is planned while ok_ is initialised, which works because ok_ is declared after it.
    Planned(const C* from, const C* to, unsigned long bits = sizeof(T) * 8)
        : maker_(job_, from, to, bits, step, sizeof(T) == 1 ? 255 : 65535),
          ok_(maker_.set_converter()) {}
    bool ok() const { return ok_; }
    const KEL_CsUtility& plan() const { return maker_.utility(); }
    const T* lut() const { return reinterpret_cast<const T*>(plan().lut_); }
    const T* dlut() const { return reinterpret_cast<const T*>(plan().dlut_); }
    KEL_Manager& job() { return job_; }

private:
    // Declared before maker_, so the manager is built first and destroyed last; the maker refers
    // to it for its whole life.
    TestManager job_;
    KEL_CsUtilityMaker<T> maker_;
    bool ok_;
};

template <class T>
void expect_plan(const PlanRow& row) {
    const C* from = type_named(row.from);
    const C* to = type_named(row.to);
    Planned<T> planned(from, to, row.bits);
    ASSERT_TRUE(planned.ok());
    const KEL_CsUtility& plan = planned.plan();
    EXPECT_EQ(plan.method_, row.kind);
    // Colour types are compared by address, as each named type is a single shared object.
    EXPECT_EQ(plan.via_color_type_, row.via == "none" ? nullptr : type_named(row.via));
    EXPECT_EQ(plan.lut_size_, row.lut_bytes);
    EXPECT_EQ(plan.dlut_size_, row.dlut_bytes);
    EXPECT_EQ(plan.lut_ != nullptr, row.lut_bytes != 0);
    EXPECT_EQ(plan.dlut_ != nullptr, row.dlut_bytes != 0);
    if (row.lut_bytes != 0) {
        // One entry for each sample value of the width, per channel: 256 at 8 bits, 65536 at 16
        // bits.
        EXPECT_EQ(plan.lut_entries_, std::uint64_t{1} << row.bits);
    }
    if (row.dlut_bytes != 0) {
        // 33 points along each input channel: 35937 for three channels, 1185921 for four.
        std::uint64_t points = 1;
        for (int c = 0; c < from->channels(); ++c) {
            points *= 33;
        }
        EXPECT_EQ(plan.dlut_points_, points);
    }
    // The matrix has one row per output and one column per input of its own stage. In matrix_lut
    // it leads from the source to the intermediate type, in lut_matrix from the intermediate type
    // to the target, so one side is the via type there.
    const bool has_matrix = row.kind == KEL_CsUtility::matrix ||
                            row.kind == KEL_CsUtility::matrix_lut ||
                            row.kind == KEL_CsUtility::lut_matrix;
    if (has_matrix) {
        const C* matrix_out = row.kind == KEL_CsUtility::matrix_lut ? plan.via_color_type_ : to;
        const C* matrix_in = row.kind == KEL_CsUtility::lut_matrix ? plan.via_color_type_ : from;
        EXPECT_EQ(plan.matrix_.rows(), matrix_out->channels());
        EXPECT_EQ(plan.matrix_.columns(), matrix_in->channels());
    } else {
        // A plan without a matrix stage must leave the matrix at 0 x 0.
        EXPECT_EQ(plan.matrix_.rows() * plan.matrix_.columns(), 0u);
    }
    EXPECT_EQ(planned.job().status().code(), KEL_SUCCESS);
}

TEST(KelCsUtilityMaker, PlansEveryPairAsTabled) {
    const std::vector<PlanRow> rows = expected_plans();
    // Twelve types paired with twelve at two widths, plus six further rows, make 294. Without this
    // check a missing or shortened file would pass, as the loop would simply have less to do.
    ASSERT_EQ(rows.size(), 12u * 12u * 2u + 6u);
    for (const PlanRow& row : rows) {
        SCOPED_TRACE(row.from + " to " + row.to + " at " + std::to_string(row.bits) + " bits");
        // Only 16-bit rows use unsigned short; rows of any other width are planned with unsigned
        // char samples.
        if (row.bits == 16) {
            expect_plan<unsigned short>(row);
        } else {
            expect_plan<unsigned char>(row);
        }
    }
}

// Compares matrix elements exactly, so the planner has to take the constants over unscaled. The
// gray_reverse pairs expect the same matrix as their gray counterparts, since the inversion sits
// in a separate table; ComplementTables checks that table for two of them.
TEST(KelCsUtilityMaker, MatricesAreTheFixedOnes) {
    namespace P = KEL_CsParameter;
    struct Case {
        const C* from;
        const C* to;
        const double* values;
        unsigned count;
    } cases[] = {
        {C::s_rgb(), C::gray(), P::mtx_srgb2gray_, 3},
        {C::s_rgb(), C::gray_reverse(), P::mtx_srgb2gray_, 3},
        {C::s_rgb(), C::ycbcr(), P::mtx_rgb2ycbcr_, 9},
        {C::gray(), C::ycbcr(), P::mtx_gray2ycbcr_, 3},
        {C::gray_reverse(), C::s_rgb(), P::mtx_gray2rgb_, 3},
        {C::gray_reverse(), C::ycbcr(), P::mtx_gray2ycbcr_, 3},
        {C::ycbcr(), C::s_rgb(), P::mtx_ycbcr2srgb_, 9},
        {C::ycbcr(), C::gray(), P::mtx_ycbcr2gray_, 3},
        {C::ycbcr(), C::gray_reverse(), P::mtx_ycbcr2gray_, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from->name()) + " to " + c.to->name());
        Planned<unsigned char> planned(c.from, c.to);
        const KEL_Matrix<double>& m = planned.plan().matrix_;
        // Must stop the test on a mismatch: the loop below divides by columns(), which is 0 for an
        // empty matrix.
        ASSERT_EQ(m.rows() * m.columns(), c.count);
        for (unsigned k = 0; k < c.count; ++k) {
            // The expected values are stored row by row: in a 3 x 3 matrix k = 5 is row 1, column
            // 2, and in a 3 x 1 matrix each k is its own row.
            EXPECT_EQ(m(k / m.columns(), k % m.columns()), c.values[k]) << k;
        }
    }
}

// Every channel of a complement table maps i to max - i.
template <class T>
void expect_complement(const C* from, const C* to, unsigned channels) {
    SCOPED_TRACE(std::string(from->name()) + " to " + to->name());
    Planned<T> planned(from, to);
    ASSERT_TRUE(planned.ok());
    const std::uint64_t entries = planned.plan().lut_entries_;
    // Converting -1 to an unsigned type gives its largest value, 255 or 65535.
    const T max = static_cast<T>(-1);
    ASSERT_EQ(planned.plan().lut_size_, channels * entries * sizeof(T));
    for (unsigned c = 0; c < channels; ++c) {
        for (std::uint64_t i = 0; i < entries; ++i) {
            // The channel tables follow each other, so at 8 bits channel 1 starts at entry 256.
            ASSERT_EQ(planned.lut()[c * entries + i], max - i) << "channel " << c << " entry " << i;
        }
    }
}

TEST(KelCsUtilityMaker, ComplementTables) {
    expect_complement<unsigned char>(C::s_rgb(), C::cmy(), 3);
    expect_complement<unsigned short>(C::s_rgb(), C::cmy(), 3);
    expect_complement<unsigned char>(C::cmy(), C::s_rgb(), 3);
    expect_complement<unsigned short>(C::gray(), C::gray_reverse(), 1);
    expect_complement<unsigned short>(C::gray_reverse(), C::gray(), 1);
    expect_complement<unsigned char>(C::s_rgb(), C::gray_reverse(), 1);
    expect_complement<unsigned short>(C::gray_reverse(), C::ycbcr(), 1);
}

// The sample value of integer grid point k: 8k (2048k at 16 bits) up to k = 16, one less above.
template <class T>
T grid_sample(unsigned k) {
    const unsigned unit = sizeof(T) == 1 ? 8 : 2048;
    return static_cast<T>(k <= 16 ? unit * k : unit * k - 1);
}

// Checks the integer grids in two ways: along one edge against a value worked out by hand, then at
// random points against the integer converters themselves.
TEST(KelCsUtilityMaker, IntegerGridPointsAndLayout) {
    // s_rgb to cmyk: at (k, 32, 32) red is the grid sample and cyan its complement.
    Planned<unsigned char> cmyk8(C::s_rgb(), C::cmyk());
    Planned<unsigned short> cmyk16(C::s_rgb(), C::cmyk());
    ASSERT_TRUE(cmyk8.ok() && cmyk16.ok());
    for (unsigned k = 0; k < 33; ++k) {
        // Channel 0 is the outermost index and each point holds four samples. With green and blue
        // at full the black part is 0, so cyan is the plain complement of red.
        const std::size_t at = ((k * 33 + 32) * 33 + 32) * 4;
        EXPECT_EQ(cmyk8.dlut()[at], 255 - grid_sample<unsigned char>(k)) << k;
        EXPECT_EQ(cmyk16.dlut()[at], 65535 - grid_sample<unsigned short>(k)) << k;
    }
    // Pins the helper itself at the point where its rule changes: 127.5 rounds to 128, 135.47 to
    // 135.
    EXPECT_EQ(grid_sample<unsigned char>(16), 128);
    EXPECT_EQ(grid_sample<unsigned char>(17), 135);

    // The fixed seed makes a failing point come up again on the next run.
    std::mt19937 random(27);
    std::uniform_int_distribution<unsigned> axis(0, 32);
    Rgb2cmykINT<unsigned char> rgb2cmyk(cmyk8.job());
    Planned<unsigned short> rgb16(C::cmyk(), C::s_rgb());
    Cmyk2rgbINT<unsigned short> cmyk2rgb(rgb16.job());
    for (int n = 0; n < 200; ++n) {
        // All four indices are drawn each round; the three-channel grid simply leaves k3 out.
        const unsigned k0 = axis(random), k1 = axis(random), k2 = axis(random), k3 = axis(random);
        const unsigned char rgb[3] = {grid_sample<unsigned char>(k0),
                                      grid_sample<unsigned char>(k1),
                                      grid_sample<unsigned char>(k2)};
        unsigned char cmyk[4];
        rgb2cmyk.convert(rgb, cmyk);
        const std::size_t at3 = ((k0 * 33 + k1) * 33 + k2) * 4;
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(cmyk8.dlut()[at3 + j], cmyk[j]) << k0 << ' ' << k1 << ' ' << k2;
        }
        const unsigned short in4[4] = {
            grid_sample<unsigned short>(k0), grid_sample<unsigned short>(k1),
            grid_sample<unsigned short>(k2), grid_sample<unsigned short>(k3)};
        unsigned short out3[3];
        cmyk2rgb.convert(in4, out3);
        // Same layout with four inputs and three outputs: one more factor of 33, and three samples
        // per point.
        const std::size_t at4 = (((k0 * 33 + k1) * 33 + k2) * 33 + k3) * 3;
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(rgb16.dlut()[at4 + j], out3[j]) << k0 << ' ' << k1 << ' ' << k2 << ' ' << k3;
        }
    }
}

// Tests the integer converters on hand-computed pixels, apart from any planning, because
// IntegerGridPointsAndLayout uses them as its yardstick.
TEST(KelCsUtilityMaker, IntegerConverters) {
    TestManager job;
    Rgb2cmykINT<unsigned char> rgb2cmyk(job);
    Rgb2cmykINT<unsigned short> rgb2cmyk16(job);
    Cmyk2rgbINT<unsigned char> cmyk2rgb(job);
    Cmyk2rgbINT<unsigned short> cmyk2rgb16(job);
    Gray2grayrevINT<unsigned short> grayrev16(job);
    Rgb2cmyINT<unsigned char> rgb2cmy(job);
    struct Case3to4 {
        unsigned char rgb[3];
        unsigned char cmyk[4];
    } cases[] = {{{0, 0, 0}, {0, 0, 0, 255}},
                 {{255, 255, 255}, {0, 0, 0, 0}},
                 {{255, 0, 0}, {0, 255, 255, 0}},
                 {{100, 150, 200}, {100, 50, 0, 55}}};
    for (const Case3to4& c : cases) {
        unsigned char out[4];
        rgb2cmyk.convert(c.rgb, out);
        EXPECT_EQ(std::vector<int>(out, out + 4), std::vector<int>(c.cmyk, c.cmyk + 4));
    }
    const unsigned short black16[3] = {0, 0, 0};
    unsigned short cmyk16[4];
    rgb2cmyk16.convert(black16, cmyk16);
    EXPECT_EQ(std::vector<int>(cmyk16, cmyk16 + 4), (std::vector<int>{0, 0, 0, 65535}));

    // Red would be 255 - (200 + 100), which is below zero and must clip to 0; green and blue are
    // 255 - 100 = 155.
    const unsigned char cmyk[4] = {200, 0, 0, 100};
    unsigned char rgb[3];
    cmyk2rgb.convert(cmyk, rgb);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{0, 155, 155}));
    // Ink plus black passes 16 bits here: 1 + 65535 wraps to 0 in an unsigned short and would give
    // full green instead of none.
    const unsigned short full16[4] = {65535, 1, 0, 65535};
    unsigned short rgb16[3];
    cmyk2rgb16.convert(full16, rgb16);
    EXPECT_EQ(std::vector<int>(rgb16, rgb16 + 3), (std::vector<int>{0, 0, 0}));

    const unsigned short gray = 1000;
    unsigned short rev = 0;
    grayrev16.convert(&gray, &rev);
    EXPECT_EQ(rev, 64535);
    const unsigned char some[3] = {0, 7, 255};
    unsigned char cmy[3];
    rgb2cmy.convert(some, cmy);
    EXPECT_EQ(std::vector<int>(cmy, cmy + 3), (std::vector<int>{255, 248, 0}));
}

// Takes a normalised value, unlike the planner's helper, and forms max * v in the same way so that
// both round from the same double.
double to_sample(double v, double max) {
    const double scaled = max * v;
    return scaled <= 0 ? 0 : (scaled >= max ? max : std::floor(scaled + 0.5));
}

// Grid tables through XYZ hold, at every sampled point, the two converters' result.
template <class T, class ToXyz, class FromXyz>
void expect_xyz_grid(const C* from, const C* to) {
    SCOPED_TRACE(std::string(from->name()) + " to " + to->name());
    Planned<T> planned(from, to);
    ASSERT_TRUE(planned.ok());
    ToXyz to_xyz(planned.job());
    FromXyz from_xyz(planned.job());
    const unsigned inputs = from->channels(), outputs = to->channels();
    const double max = sizeof(T) == 1 ? 255 : 65535;
    std::mt19937 random(7);
    std::uniform_int_distribution<unsigned> axis(0, 32);
    for (int n = 0; n < 300; ++n) {
        unsigned k[4] = {axis(random), axis(random), axis(random), axis(random)};
        double values[4] = {};
        std::size_t at = 0;
        for (unsigned c = 0; c < inputs; ++c) {
            values[c] = k[c] * step;
            // Builds the point number with channel 0 outermost: k = (3, 0, 32) gives (3 * 33 + 0)
            // * 33 + 32 = 3299.
            at = at * 33 + k[c];
        }
        double xyz[3], out[4];
        // Uses separate arrays where the planner converts in place, so a converter that overwrote
        // an input before reading it would show up as a difference.
        to_xyz.convert(values, xyz);
        from_xyz.convert(xyz, out);
        for (unsigned j = 0; j < outputs; ++j) {
            EXPECT_EQ(planned.dlut()[at * outputs + j], to_sample(out[j], max)) << at << ' ' << j;
        }
    }
}

// Covers three to three, four to three and four to one channels, at both sample widths.
TEST(KelCsUtilityMaker, GridTablesThroughXyz) {
    expect_xyz_grid<unsigned char, Srgb2xyz<double>, Xyz2icclab<double>>(C::s_rgb(), C::icc_lab());
    expect_xyz_grid<unsigned short, Cmyk2xyz<double>, Xyz2adobergb<double>>(C::cmyk(),
                                                                            C::adobe_rgb());
    expect_xyz_grid<unsigned char, Cmyk2xyz<double>, Xyz2gray<double>>(C::cmyk(), C::gray());
    expect_xyz_grid<unsigned short, Icclab2xyz<double>, Xyz2itulab<double, unsigned short>>(
        C::icc_lab(), C::itu_lab());
}

// With XYZ at one end only one converter runs, and the other side of the grid holds or reads XYZ
// values directly.
TEST(KelCsUtilityMaker, XyzEndsStoreTheXyzValues) {
    // cmyk to xyz: white paper is the white point itself.
    Planned<unsigned char> from_cmyk(C::cmyk(), C::xyz());
    ASSERT_TRUE(from_cmyk.ok());
    // Point 0 has no ink on any channel, which is bare paper.
    EXPECT_EQ(from_cmyk.dlut()[0], 246);  // 0.9643 x 255
    EXPECT_EQ(from_cmyk.dlut()[1], 255);
    EXPECT_EQ(from_cmyk.dlut()[2], 210);  // 0.8251 x 255
    // Full black ink: all zero.
    const std::size_t black = (((0 * 33 + 0) * 33 + 0) * 33 + 32) * 3;
    EXPECT_EQ(from_cmyk.dlut()[black] + from_cmyk.dlut()[black + 1] + from_cmyk.dlut()[black + 2],
              0);

    // xyz to s_rgb reads the grid as XYZ: the origin is black, Y alone is green-heavy.
    Planned<unsigned char> to_srgb(C::xyz(), C::s_rgb());
    ASSERT_TRUE(to_srgb.ok());
    EXPECT_EQ(to_srgb.dlut()[0] + to_srgb.dlut()[1] + to_srgb.dlut()[2], 0);
    TestManager job;
    Xyz2srgb<double> xyz2srgb(job);
    const double y_only[3] = {0, 1, 0};
    double rgb[3];
    xyz2srgb.convert(y_only, rgb);
    // X = 0, Y = 1, Z = 0 is grid index (0, 32, 0), point 1056.
    const std::size_t at = (0 * 33 + 32) * 33 + 0;
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(to_srgb.dlut()[at * 3 + j], to_sample(rgb[j], 255)) << j;
    }

    // One-channel sources fill all three inputs: gray to xyz is the gray axis of s_rgb.
    Planned<unsigned short> gray(C::gray(), C::xyz());
    ASSERT_TRUE(gray.ok());
    Srgb2xyz<double> srgb2xyz(job);
    // Gray to XYZ has one input and three outputs, so it is a grid of only 33 points, not a table
    // with an entry per sample.
    for (unsigned k = 0; k < 33; ++k) {
        const double v[3] = {k * step, k * step, k * step};
        double xyz[3];
        srgb2xyz.convert(v, xyz);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(gray.dlut()[k * 3 + j], to_sample(xyz[j], 65535)) << k;
        }
    }
}

// Both ends have one channel, so the plan is a table with an entry per sample value and no grid is
// involved.
TEST(KelCsUtilityMaker, OneChannelTablesThroughXyz) {
    Planned<unsigned char> lstar(C::gray(), C::lstar());
    ASSERT_TRUE(lstar.ok());
    TestManager job;
    Gray2xyz<double> gray2xyz(job);
    Xyz2lstar<double> xyz2lstar(job);
    for (int i = 0; i < 256; ++i) {
        const double gray = i / 255.0;
        double xyz[3], l = 0;
        gray2xyz.convert(&gray, xyz);
        xyz2lstar.convert(xyz, &l);
        // One step of tolerance, because the planner reaches its input by adding 1/255 repeatedly
        // while this loop divides, and a value close to a half may then round the other way.
        EXPECT_NEAR(lstar.lut()[i], to_sample(l, 255), 1) << i;
    }
    // The ends have no such leeway: black and white must come out exact.
    EXPECT_EQ(lstar.lut()[0], 0);
    EXPECT_EQ(lstar.lut()[255], 255);
    // gray_reverse to lstar at 16 bits: white paper (0) is L* 100.
    Planned<unsigned short> reverse(C::gray_reverse(), C::lstar());
    ASSERT_TRUE(reverse.ok());
    EXPECT_EQ(reverse.lut()[0], 65535);
    EXPECT_EQ(reverse.lut()[65535], 0);
}

// Refusal has to be clean as well as false, so the manager is asked for leftover blocks each time.
TEST(KelCsUtilityMaker, RefusesWhatCannotBePlanned) {
    struct Case {
        const C* from;
        const C* to;
        unsigned long bits;
    } cases[] = {{C::s_rgb(), C::none(), 8},     {C::none(), C::s_rgb(), 8},
                 {C::unknown(), C::gray(), 8},   {C::xyz(), nullptr, 8},
                 {C::s_rgb(), C::icc_lab(), 16},  // 16-bit samples in an 8-bit planner
                 {C::gray(), C::lstar(), 32}};
    for (const Case& c : cases) {
        TestManager job;
        {
            // Lives in an inner scope so that its destructor has run before live_blocks() is read
            // from the manager, which must still exist.
            KEL_CsUtilityMaker<unsigned char> maker(job, c.from, c.to, c.bits, step, 255);
            EXPECT_FALSE(maker.set_converter()) << c.bits;
        }
        EXPECT_EQ(job.live_blocks(), 0);
    }
    // Source and target alike: nothing to plan.
    Planned<unsigned char> same(C::cmyk(), C::cmyk());
    EXPECT_TRUE(same.ok());
    EXPECT_TRUE(same.plan().lut_ == nullptr && same.plan().dlut_ == nullptr);
}

// Each allocation of a planning fails in turn: false with the shortage recorded (a failed
// matrix alone leaves it 0 x 0 and still plans), and nothing is left behind.
template <class T>
void expect_shortage_handled(const C* from, const C* to) {
    SCOPED_TRACE(std::string(from->name()) + " to " + to->name());
    // n names the allocation that fails. The loop ends with the first run that finishes before
    // reaching it: a pair with one allocation fails at n = 1, plans at n = 2 and returns.
    for (unsigned long n = 1;; ++n) {
        TestManager job;
        testing::AllocationFault fault(n);
        {
            KEL_CsUtilityMaker<T> maker(job, from, to, sizeof(T) * 8, step,
                                        sizeof(T) == 1 ? 255 : 65535);
            const bool ok = maker.set_converter();
            // An unfired fault means that the planning ran undisturbed, so it must succeed.
            // Reaching this at n = 1 would mean that nothing was allocated and nothing tested.
            if (!fault.fired()) {
                EXPECT_TRUE(ok);
                EXPECT_GT(n, 1u) << "no allocation at all";
                return;
            }
            // The shortage must be recorded even when the planning still reports success.
            EXPECT_EQ(job.status().code(), KEL_ERROR_NOT_ENOUGH_MEMORY) << n;
            if (ok) {
                EXPECT_FALSE(maker.utility().matrix_.has_storage()) << n;
                EXPECT_EQ(maker.utility().matrix_.rows(), 0u) << n;
            }
        }
        EXPECT_EQ(job.live_blocks(), 0) << n;
    }
}

// The pairs differ in what they allocate: a complement table, matrices, a grid through XYZ, a
// one-channel table through XYZ and an integer grid.
TEST(KelCsUtilityMaker, MemoryShortage) {
    expect_shortage_handled<unsigned char>(C::s_rgb(), C::cmy());
    expect_shortage_handled<unsigned char>(C::s_rgb(), C::gray());
    expect_shortage_handled<unsigned char>(C::gray_reverse(), C::s_rgb());
    expect_shortage_handled<unsigned char>(C::s_rgb(), C::icc_lab());
    expect_shortage_handled<unsigned short>(C::gray(), C::lstar());
    expect_shortage_handled<unsigned char>(C::cmyk(), C::s_rgb());
}

TEST(KelCsUtilityMaker, FailedTableIsFalse) {
    // The table is the only allocation of s_rgb to cmy: it fails, and so does the planning.
    TestManager job;
    testing::AllocationFault fault(1);
    KEL_CsUtilityMaker<unsigned char> maker(job, C::s_rgb(), C::cmy(), 8, step, 255);
    EXPECT_FALSE(maker.set_converter());
    EXPECT_TRUE(fault.fired());
    // method_ is already set when the table allocation fails, so only the return value tells
    // whether a plan can be used.
    EXPECT_EQ(maker.utility().method_, KEL_CsUtility::lut);
    EXPECT_EQ(maker.utility().lut_, nullptr);
}

}  // namespace
}  // namespace kel
