// The vector bilinear reduction against the scalar four-sample blend, sample for sample.
#include "kel/src/core/scale/source/kel_scalebilinearbytes.h"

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

// Compares only the pixels the function reports as done. That may be none, as on a CPU without
// AVX2 or with fewer than eight columns, and then just the guard byte is checked.
TEST(ScaleBilinearBytes, VectorRowsMatchTheScalarBlend) {
    std::mt19937 random(4);
    const long fys[] = {0, 1, 0x123457, Fixed::half, 0x9E3779, Fixed::one - 1, Fixed::one};
    for (const std::uint64_t ch : {1u, 3u}) {
        for (const double step : {1.05, 1.43, 2.0, 3.7, 9.0}) {
            for (std::uint64_t width = 2; width < 120; width += 5) {
                std::vector<unsigned char> a(width * ch);
                std::vector<unsigned char> b(width * ch);
                // The fixed 0 and 255 samples put the largest differences, of either sign, among
                // the random ones, where wrapping 32-bit terms are under most strain.
                for (std::size_t k = 0; k < a.size(); ++k) {
                    a[k] = k % 5 == 0 ? 255 : static_cast<unsigned char>(random());
                    b[k] = k % 5 == 1 ? 0 : k % 5 == 2 ? 255 : static_cast<unsigned char>(random());
                }
                // One column per step that starts within the row: width 7 at step 2.0 gives 6 / 2
                // + 1 = 4.
                const auto count = static_cast<std::uint64_t>((width - 1) / step) + 1;
                std::vector<std::uint64_t> offsets(count);
                std::vector<long> fractions(count);
                for (std::uint64_t i = 0; i < count; ++i) {
                    offsets[i] =
                        std::min<std::uint64_t>(static_cast<std::uint64_t>(i * step), width - 2) *
                        3;
                    // Both ends of the fraction range recur every four columns, so each block of
                    // eight holds them twice.
                    fractions[i] = i % 4 == 0   ? 0
                                   : i % 4 == 1 ? Fixed::one
                                                : static_cast<long>(random() % Fixed::one);
                }
                for (const long fy : fys) {
                    // The eight extra bytes keep the guard check after the loop inside the buffer
                    // even when done equals count.
                    std::vector<unsigned char> out(count * ch + 8, 0xA5);
                    const std::uint64_t done = kel_scale_bilinear_bytes_vector(
                        a.data(), b.data(), a.size(), offsets.data(), fractions.data(), count, ch,
                        fy, out.data());
                    // Must hold before the loop below, which indexes offsets and fractions up to
                    // done.
                    ASSERT_LE(done, count);
                    for (std::uint64_t i = 0; i < done; ++i) {
                        const std::uint64_t o = offsets[i];
                        for (std::uint64_t c = 0; c < ch; ++c) {
                            // The one-channel and three-channel forms floor at different steps, so
                            // each needs its own scalar reference.
                            const auto scalar = ch == 1 ? nested_blend : weighted_blend;
                            ASSERT_EQ(out[ch * i + c], scalar(a[o + c], a[o + c + ch], b[o + c],
                                                              b[o + c + ch], fractions[i], fy))
                                << ch << " " << step << " " << width << " " << fy << " " << i;
                        }
                    }
                    // A store running past the last finished pixel would overwrite this byte.
                    EXPECT_EQ(out[ch * done], 0xA5);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kel
