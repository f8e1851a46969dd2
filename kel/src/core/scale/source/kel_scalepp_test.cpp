// Pixel coverage and area averaging on both axes: reductions against OpenCV's INTER_AREA on
// doubles, enlargements and mixed cases against numpy's overlap matrices, area averaging
// exactly against numpy, and the documented rows.

#include "kel/src/core/scale/public/kel_scalepp.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kel/src/core/scale/public/kel_scaleheightiar.h"
#include "kel/src/core/scale/public/kel_scaleheightpp.h"
#include "kel/src/core/scale/public/kel_scaleiar.h"
#include "kel/src/core/scale/testing/kel_scaletwoaxis.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

// The sizes are captured by value, because the returned function runs after this call has ended.
Append pp(unsigned long width, unsigned long height, bool fixed) {
    return [=](KEL_Manager& m, KEL_Engine* s) {
        return KEL_ScalePP(m).engine(s, width, height, fixed);
    };
}
// Unlike pp(), this takes reduction factors, not output sizes.
Append iar(unsigned long fx, unsigned long fy) {
    return [=](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleIAR(m).engine(s, fx, fy); };
}

// The numpy name of the sample type, as the job lines spell it. Whatever is not one byte wide is
// named as 16 bits, so T must be an 8- or 16-bit integer.
template <class T>
const char* numpy_type() {
    if constexpr (sizeof(T) == 1) {
        return std::is_signed_v<T> ? "int8" : "uint8";
    } else {
        return std::is_signed_v<T> ? "int16" : "uint16";
    }
}

// The source size, then the size asked for.
struct Size {
    std::uint64_t w, h, to_w, to_h;
};

// Both axes shrinking: whole, broken and mixed ratios.
constexpr Size kReductions[] = {{10, 10, 4, 4},  {10, 10, 5, 2}, {17, 13, 8, 6},
                                {40, 30, 13, 7}, {9, 7, 4, 3},  {100, 3, 37, 2}};

// Resizes random images in both arithmetics and compares them with one OpenCV result per size and
// channel count. OpenCV reduces both axes in one go while the engines round between two passes,
// hence a tolerance and not equality.
template <class T>
void expect_near_opencv_area(std::mt19937& rng) {
    for (const Size& s : kReductions) {
        for (std::uint16_t ch : {1, 3, 4}) {
            const std::vector<T> in = random_samples<T>(s.w * s.h * ch, rng);
            const std::vector<T> want =
                opencv_resize(s.w, s.h, ch, in, s.to_w, s.to_h, cv::INTER_AREA);
            // Whole height ratios average signed rows toward zero (not for a power of two),
            // which the width pass's floor can take one unit further.
            const bool truncated = std::is_signed_v<T> && s.h % s.to_h == 0;
            for (bool fixed : {true, false}) {
                SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " -> " << s.to_w << "x"
                                                << s.to_h << " ch " << ch << " fixed " << fixed
                                                << " bits " << 8 * sizeof(T));
                const auto r = two_axis(s.w, s.h, ch, in, pp(s.to_w, s.to_h, fixed));
                ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
                // Of the sizes above only 10 x 10 -> 5 x 2 has a whole height ratio (10 / 2 = 5),
                // so the wider limit of 2 applies to that one, and for signed samples alone.
                EXPECT_LE(largest_difference(from_bytes<T>(r.bytes), want), truncated ? 2 : 1);
            }
        }
    }
}

TEST(ScalePP, ReductionsWithinOneOfOpenCVArea) {
    // A constant seed gives the same images on each run, so a failure can be repeated.
    std::mt19937 rng(5113);
    // The argument is a type tag and holds no sample: its nested type picks the template instance.
    for_each_integer_sample([&](auto sample) {
        expect_near_opencv_area<typename decltype(sample)::type>(rng);
    });
}

// Enlargements and mixed cases, in the front end's order: the height first when it shrinks.
constexpr Size kCoverageSizes[] = {{10, 10, 23, 31}, {4, 3, 9, 10},   {10, 10, 5, 20},
                                   {10, 10, 20, 5},  {13, 11, 13, 29}, {13, 11, 40, 11},
                                   {2, 2, 3, 3},     {7, 9, 6, 8}};

// Works in two phases: the loop queues one numpy job and stores the engine results for each case,
// then a single run() answers the whole queue. Results are matched by position, so each add()
// needs exactly one push_back() in the same order.
template <class T>
void expect_near_numpy_coverage(std::mt19937& rng) {
    NumpyJobs numpy;
    struct Run {
        Size size;
        std::uint16_t ch;
        // Index 0 holds the double result and index 1 the fixed-point one.
        std::vector<T> got[2];
    };
    std::vector<Run> runs;
    for (const Size& s : kCoverageSizes) {
        for (std::uint16_t ch : {1, 3}) {
            const std::vector<T> in = random_samples<T>(s.w * s.h * ch, rng);
            // The last word gives the order of the axes and must agree with the choice in
            // KEL_ScalePP::engine(): 10 x 10 -> 20 x 5 is "hw", while 13 x 11 -> 40 x 11 keeps its
            // height and is "wh".
            numpy.add(std::string("coverage ") + numpy_type<T>() + " " + std::to_string(s.w) +
                          " " + std::to_string(s.h) + " " + std::to_string(ch) + " " +
                          std::to_string(s.to_w) + " " + std::to_string(s.to_h) +
                          (s.to_h < s.h ? " hw" : " wh"),
                      to_bytes(in));
            Run run{s, ch, {}};
            for (int fixed = 0; fixed < 2; ++fixed) {
                const auto r = two_axis(s.w, s.h, ch, in, pp(s.to_w, s.to_h, fixed == 1));
                // A failure here must not leave the loop, or the stored runs would fall out of
                // step with the queued jobs.
                EXPECT_EQ(r.status, KEL_SUCCESS) << r.message;
                run.got[fixed] = from_bytes<T>(r.bytes);
            }
            runs.push_back(std::move(run));
        }
    }
    numpy.run();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Size& s = runs[i].size;
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " -> " << s.to_w << "x" << s.to_h
                                        << " ch " << runs[i].ch << " bits " << 8 * sizeof(T));
        // One expected image serves both arithmetics, so each is held to numpy and not to the
        // other.
        const std::vector<T> want = from_bytes<T>(numpy.output(i));
        EXPECT_LE(largest_difference(runs[i].got[0], want), 1) << "double";
        EXPECT_LE(largest_difference(runs[i].got[1], want), 1) << "fixed";
    }
}

TEST(ScalePP, EnlargementsAndMixedCasesWithinOneOfNumpyCoverage) {
    std::mt19937 rng(5114);
    for_each_integer_sample([&](auto sample) {
        expect_near_numpy_coverage<typename decltype(sample)::type>(rng);
    });
}

// Packs one byte a row, which is a whole image when the width is one 8-bit sample.
Bytes column_of(std::initializer_list<int> rows) {
    Bytes bytes;
    for (int v : rows) {
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

TEST(ScaleHeightPP, DocumentedRows) {
    // Three rows out of two cover 2/3 of a source row each, so the middle one takes 1/3 from both:
    // (10 + 21) / 2 = 15.5. Two rows out of three cover 1.5 each: (0 x 1 + 30 x 0.5) / 1.5 = 10
    // and (30 x 0.5 + 60 x 1) / 1.5 = 50.
    const struct {
        const char* name;
        Bytes rows;
        unsigned long to;
        Bytes want;
    } cases[] = {
        // The middle row is half and half and rounds up from 15.5; the last row is a copy.
        {"10, 21 -> 3 rows", column_of({10, 21}), 3, column_of({10, 16, 21})},
        // Weights 1 and 0.5, then 0.5 and 1, each over 1.5.
        {"0, 30, 60 -> 2 rows", column_of({0, 30, 60}), 2, column_of({10, 50})},
        {"one row repeated", column_of({9}), 4, column_of({9, 9, 9, 9})},
    };
    for (const auto& c : cases) {
        for (bool fixed : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << " fixed " << fixed);
            Job job;
            KEL_Header header(job);
            describe(header, 1, c.rows.size(), 8, 1);
            const auto r = run(job, header, c.rows, [&](KEL_Manager& m, KEL_Engine* s) {
                return KEL_ScaleHeightPP(m).engine(s, c.to, fixed);
            });
            ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
            // These cases are exact in both arithmetics, so no tolerance is given.
            EXPECT_EQ(r.bytes, c.want);
        }
    }
}

// The same two phases as the coverage check, but compared for equality: whole-number means leave
// no room for a difference of one.
template <class T>
void expect_area_means_equal_numpy(std::mt19937& rng) {
    // The cases include factors that do not divide the size (10 by 3), factors above the size (3
    // rows by 4, 5 columns by 6), a factor of 1 on either axis, and groups of 150 rows, whose
    // 8-bit sums can reach 150 x 255 = 38250.
    const struct {
        std::uint64_t w, h, fx, fy;
    } sizes[] = {{10, 10, 2, 2}, {10, 10, 3, 4}, {11, 13, 4, 3}, {12, 3, 5, 4},
                 {9, 40, 1, 8},  {7, 300, 2, 150}, {5, 10, 6, 1}};
    NumpyJobs numpy;
    std::vector<std::vector<T>> got;
    for (const auto& s : sizes) {
        for (std::uint16_t ch : {1, 3}) {
            const std::vector<T> in = random_samples<T>(s.w * s.h * ch, rng);
            numpy.add(std::string("areamean ") + numpy_type<T>() + " " + std::to_string(s.w) +
                          " " + std::to_string(s.h) + " " + std::to_string(ch) + " " +
                          std::to_string(s.fx) + " " + std::to_string(s.fy),
                      to_bytes(in));
            const auto r = two_axis(s.w, s.h, ch, in, iar(s.fx, s.fy));
            // The result is stored even after a failure, to keep got[i] beside numpy output i.
            EXPECT_EQ(r.status, KEL_SUCCESS) << r.message;
            got.push_back(from_bytes<T>(r.bytes));
        }
    }
    numpy.run();
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << " bits " << 8 * sizeof(T));
        EXPECT_EQ(got[i], from_bytes<T>(numpy.output(i)));
    }
}

TEST(ScaleIAR, EqualsNumpyHeightThenWidthMeans) {
    std::mt19937 rng(5112);
    for_each_integer_sample([&](auto sample) {
        expect_area_means_equal_numpy<typename decltype(sample)::type>(rng);
    });
}

TEST(ScaleHeightIAR, DocumentedRows) {
    // Halves go up where the divisor is a power of two: 46 / 4 = 11.5 gives 12, 3 / 2 gives 2 and
    // the signed -3 / 2 gives -1. With 10 rows and factor 3 there are 10 / 3 = 3 output rows, each
    // from 10 / 3 = 3 input rows, which leaves row 9 out.
    const struct {
        const char* name;
        // A short holds both the unsigned 200 and the signed -2, so one table serves both data
        // types.
        std::vector<short> rows;  // one sample a row
        unsigned long factor;
        std::vector<short> want;
        // Defaults to false, so that the unsigned cases can leave it out.
        bool is_signed = false;
    } cases[] = {
        {"10, 11, 12, 13 by 4", {10, 11, 12, 13}, 4, {12}},
        {"1, 2 by 2: halves up", {1, 2}, 2, {2}},
        {"0, 0, 1 by 3", {0, 0, 1}, 3, {0}},
        {"signed -1, -2 by 2: shifted", {-1, -2}, 2, {-1}, true},
        // Not a power of two: (-5 + 1) / 3 toward zero.
        {"signed sum -5 by 3", {-1, -2, -2}, 3, {-1}, true},
        // A power of two: (-7 + 2) >> 2.
        {"signed sum -7 by 4", {-1, -2, -2, -2}, 4, {-2}, true},
        // The group is the input over the output height: 10 rows by 4 are 2 groups of 5.
        {"10 rows by 4", {0, 0, 0, 0, 5, 10, 10, 10, 10, 10}, 4, {1, 10}},
        {"10 rows by 3, row 9 unread", {3, 3, 3, 6, 6, 6, 9, 9, 9, 100}, 3, {3, 6, 9}},
        {"3 rows by 4: one row of all 3", {3, 6, 9}, 4, {6}},
        {"a group of 300", std::vector<short>(300, 200), 300, {200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        describe(header, 1, c.rows.size(), 8, 1,
                 c.is_signed ? KEL_DataType::s_integer_id : KEL_DataType::u_integer_id);
        Bytes in;
        for (short v : c.rows) {
            // A negative value keeps its two's complement byte, -2 becoming 254; the data type in
            // the header makes the engine read it as signed.
            in.push_back(static_cast<std::uint8_t>(v));
        }
        const auto r = run(job, header, in, [&](KEL_Manager& m, KEL_Engine* s) {
            return KEL_ScaleHeightIAR(m).engine(s, c.factor);
        });
        ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
        Bytes want;
        for (short v : c.want) {
            // Converted in the same way as the input, so that signed results compare byte for
            // byte.
            want.push_back(static_cast<std::uint8_t>(v));
        }
        EXPECT_EQ(r.bytes, want);
    }
}

}  // namespace
}  // namespace kel
