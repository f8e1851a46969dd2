// Fixed point against double for the linear and coverage front ends on each axis: every size
// from N + 1 to 600 reduced to N and N enlarged to it, on random samples and on lines of the
// sample type's extremes, which must come back unchanged (but for the signed minimum under a
// whole height reduction by area averaging, whose groups that are not a power of two
// truncate toward zero: -128 over 3 rows is -127).

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "kel/src/core/scale/public/kel_scaleli.h"
#include "kel/src/core/scale/public/kel_scalepp.h"
#include "kel/src/core/scale/testing/kel_scaletwoaxis.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

constexpr std::uint64_t kLines = 6;

// kLines lines of length size across the other axis: the largest sample, the smallest, then
// random samples.
template <class T>
std::vector<T> extreme_lines(std::uint64_t size, bool along_height, std::mt19937& rng) {
    const std::vector<T> random = random_samples<T>(size * kLines, rng);
    std::vector<T> image(size * kLines);
    for (std::uint64_t i = 0; i < size; ++i) {
        for (std::uint64_t line = 0; line < kLines; ++line) {
            const T v = line == 0   ? std::numeric_limits<T>::max()
                        : line == 1 ? std::numeric_limits<T>::min()
                                    : random[i * kLines + line];
            image[along_height ? i * kLines + line : line * size + i] = v;
        }
    }
    return image;
}

template <class Op, class T>
void expect_fixed_near_double(std::uint64_t from, std::uint64_t to, bool along_height,
                              bool truncating_minimum, std::mt19937& rng) {
    const std::vector<T> in = extreme_lines<T>(from, along_height, rng);
    const std::uint64_t w = along_height ? kLines : from;
    const std::uint64_t h = along_height ? from : kLines;
    const std::uint64_t to_w = along_height ? kLines : to;
    const std::uint64_t to_h = along_height ? to : kLines;
    std::vector<T> out[2];
    for (int fixed = 0; fixed < 2; ++fixed) {
        const auto r = two_axis(w, h, 1, in, [&](KEL_Manager& m, KEL_Engine* s) {
            return Op(m).engine(s, to_w, to_h, fixed == 1);
        });
        ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
        out[fixed] = from_bytes<T>(r.bytes);
    }
    ASSERT_EQ(out[0].size(), to * kLines);
    for (std::uint64_t i = 0; i < to; ++i) {
        for (std::uint64_t line = 0; line < kLines; ++line) {
            const std::uint64_t at = along_height ? i * kLines + line : line * to + i;
            ASSERT_LE(std::abs(int{out[0][at]} - int{out[1][at]}), 1)
                << from << " -> " << to << " at " << i << " line " << line;
            if (line < 2) {
                const T full = line == 0 ? std::numeric_limits<T>::max()
                                         : std::numeric_limits<T>::min();
                const int slack = line == 1 && truncating_minimum ? 1 : 0;
                ASSERT_LE(std::abs(int{out[1][at]} - int{full}), slack) << from << " -> " << to;
                ASSERT_LE(std::abs(int{out[0][at]} - int{full}), slack) << from << " -> " << to;
            }
        }
    }
}

// area_averages: whole height reductions go to area averaging.
template <class Op>
void sweep(bool along_height, bool area_averages) {
    std::mt19937 rng(600);
    for_each_integer_sample([&](auto sample) {
        using T = typename decltype(sample)::type;
        SCOPED_TRACE(testing::Message() << "bits " << 8 * sizeof(T) << " signed "
                                        << std::is_signed_v<T>);
        for (std::uint64_t n : {2, 3, 7}) {
            for (std::uint64_t size = n + 1; size <= 600; ++size) {
                const std::uint64_t group = size / n;
                const bool truncating = std::is_signed_v<T> && along_height && area_averages &&
                                        size % n == 0 && (group & (group - 1)) != 0;
                expect_fixed_near_double<Op, T>(size, n, along_height, truncating, rng);
                expect_fixed_near_double<Op, T>(n, size, along_height, false, rng);
            }
        }
    });
}

TEST(ScaleLI, HeightFixedPointWithinOneOfDoubleAndFullScaleKept) {
    sweep<KEL_ScaleLI>(true, false);
}
TEST(ScaleLI, WidthFixedPointWithinOneOfDoubleAndFullScaleKept) {
    sweep<KEL_ScaleLI>(false, false);
}
TEST(ScalePP, HeightFixedPointWithinOneOfDoubleAndFullScaleKept) {
    sweep<KEL_ScalePP>(true, true);
}
TEST(ScalePP, WidthFixedPointWithinOneOfDoubleAndFullScaleKept) {
    sweep<KEL_ScalePP>(false, true);
}

}  // namespace
}  // namespace kel
