// The planned vector bilinear reduction against the scalar four-sample blend, sample for sample.
#include "kel/src/core/scale/source/kel_scalebilinearplan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "kel/src/core/scale/testing/kel_scalebilinearblend.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {
namespace {

using Fixed = KEL_FixedRealImpl<long, 24ul>;

using scale_test::nested_blend;
using scale_test::weighted_blend;

// Rows of extremes and noise, the column tables of a reduction by step with the end columns'
// fractions 0 and 2^24 among random ones, as the bilinear pass lays them out.
struct Case {
    std::vector<unsigned char> a, b;
    std::vector<std::uint64_t> offsets;
    std::vector<long> fractions;
};

// The generator is passed by reference, so its state moves on and successive cases get different
// noise.
Case make_case(std::uint64_t width, std::uint64_t ch, double step, std::mt19937& random) {
    Case c{std::vector<unsigned char>(width * ch), std::vector<unsigned char>(width * ch), {}, {}};
    for (std::size_t k = 0; k < c.a.size(); ++k) {
        c.a[k] = k % 5 == 0 ? 255 : static_cast<unsigned char>(random());
        c.b[k] = k % 5 == 1 ? 0 : k % 5 == 2 ? 255 : static_cast<unsigned char>(random());
    }
    const auto count = static_cast<std::uint64_t>((width - 1) / step) + 1;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The column stops at width - 2 so that a right neighbour exists, then is scaled to
        // samples. With width 10, step 9.0 and three channels, column 9 becomes 8 and the offset
        // 24; the right pixel is samples 27 to 29, the last of the row's 30.
        c.offsets.push_back(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(i * step), width - 2) * ch);
        c.fractions.push_back(i % 4 == 0   ? 0
                              : i % 4 == 1 ? Fixed::one
                                           : static_cast<long>(random() % Fixed::one));
    }
    return c;
}

// Each column table is planned once and the plan reused for all the row fractions, since it holds
// nothing that depends on fy.
TEST(ScaleBilinearPlan, PlannedRowsMatchTheScalarBlend) {
    std::mt19937 random(9);
    const long fys[] = {0, 1, 0x123457, Fixed::half, 0x9E3779, Fixed::one - 1, Fixed::one};
    for (const std::uint64_t ch : {1u, 3u}) {
        for (const double step : {1.05, 1.43, 2.0, 3.7, 4.3, 9.0}) {
            for (std::uint64_t width = 2; width < 160; width += 3) {
                const Case c = make_case(width, ch, step, random);
                const std::uint64_t count = c.offsets.size();
                // Zero words means no planned form or fewer than eight columns; the plan is then
                // empty, so planning is skipped and blocks stays 0.
                const std::uint64_t words = kel_scale_bilinear_plan_words(count, ch, c.a.size());
                std::vector<std::uint32_t> plan(words);
                const std::uint64_t blocks =
                    words == 0 ? 0
                               : kel_scale_bilinear_plan(c.offsets.data(), c.fractions.data(),
                                                         count, ch, c.a.size(), plan.data());
                ASSERT_LE(8 * blocks, count);
                // Up to a step of 4 every block fits its windows but those at the row's end.
                if (words != 0 && step < 4 && width > 40) {
                    // The slack covers the incomplete last block and those whose windows would
                    // pass the row's end: at step 2.0 it is 24 / 2 + 8 = 20 pixels. The limit on
                    // step comes from three channels: neighbouring pixels 4 columns apart need
                    // byte 3 * 4 + 3 = 15, the last of a window, while 5 columns need byte 18 and
                    // end the plan.
                    EXPECT_GE(8 * blocks + 24 / step + 8, count) << ch << " " << step;
                }
                for (const long fy : fys) {
                    std::vector<unsigned char> out(count * ch + 8, 0xA5);
                    const std::uint64_t done = kel_scale_bilinear_planned(
                        c.a.data(), c.b.data(), plan.data(), blocks, ch, fy, out.data());
                    // Equality can be asked here because each fy lies in 0 .. 2^24, so no planned
                    // block is refused; with no blocks both sides are 0, as at step 9.0.
                    ASSERT_EQ(done, 8 * blocks);
                    for (std::uint64_t i = 0; i < done; ++i) {
                        const std::uint64_t o = c.offsets[i];
                        for (std::uint64_t s = 0; s < ch; ++s) {
                            // The planned one-channel loop uses the nested blend and the
                            // three-channel loop the weighted one, so the reference follows the
                            // channel count.
                            const auto scalar = ch == 1 ? nested_blend : weighted_blend;
                            ASSERT_EQ(out[ch * i + s],
                                      scalar(c.a[o + s], c.a[o + s + ch], c.b[o + s],
                                             c.b[o + s + ch], c.fractions[i], fy))
                                << ch << " " << step << " " << width << " " << fy << " " << i;
                        }
                    }
                    // The byte after the last planned pixel must keep its fill, which shows that
                    // the block stores write no more than 8 * ch bytes each.
                    EXPECT_EQ(out[ch * done], 0xA5);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kel
