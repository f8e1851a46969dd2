// The vector double cubic row pass against the scalar sums, sample for sample.
#include "kel/src/core/scale/source/kel_scalecubicbytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace kel {
namespace {

// Must stay five doubles in this order without gaps: the vector code reads it as raw bytes, with
// sizeof(Tap) as the stride.
struct Tap {
    double first_sample;
    double w0, w1, w2, w3;
};

// The scalar form: the four products summed left to right, rounded and held to [low, high].
unsigned char convolved(const unsigned char* s, std::uint64_t ch, const Tap& tap, double low,
                        double high) {
    const double sum = static_cast<double>(s[0]) * tap.w0 + static_cast<double>(s[ch]) * tap.w1 +
                       static_cast<double>(s[2 * ch]) * tap.w2 +
                       static_cast<double>(s[3 * ch]) * tap.w3;
    // Written as a comparison so that a sum of -0 also ends as 0.5 here; the half is added before
    // the limits apply.
    double r = (sum < 0 ? 0.0 : sum) + 0.5;
    r = r < low ? low : r;
    return static_cast<unsigned char>(static_cast<int>(r > high ? high : r));
}

// Widths run from 1 to 67 in steps of 3, for both channel counts and three cubic parameters.
TEST(ScaleCubicBytes, VectorRowsMatchTheScalarSums) {
    std::mt19937 random(12);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const std::uint64_t ch : {1u, 3u}) {
        for (const double a : {-1.0, -0.5, -3.0}) {
            for (std::uint64_t width = 1; width < 70; width += 3) {
                // The last tap starts at pixel width - 1 at most and reads up to pixel width + 2,
                // so four extra pixels keep it inside.
                std::vector<unsigned char> padded((width + 4) * ch);
                for (std::size_t k = 0; k < padded.size(); ++k) {
                    // Full-scale samples beside zeros can push the sums past both ends of the
                    // range.
                    padded[k] = k % 3 == 0   ? 255
                                : k % 3 == 1 ? 0
                                             : static_cast<unsigned char>(random());
                }
                // An odd count always leaves a remainder after groups of four: width 1 gives 5,
                // one group and one pixel over.
                const std::uint64_t count = 2 * width + 3;
                std::vector<Tap> taps(count);
                for (std::uint64_t i = 0; i < count; ++i) {
                    // At t = 0 the weights are 0, 1, 0, 0: a plain copy of the second sample.
                    const double t = i % 7 == 0 ? 0.0 : unit(random);
                    const double u = 1 - t;
                    Tap& tap = taps[i];
                    // The integer division comes before the multiply so that a tap starts on
                    // channel 0: for width 4, count 11 and i = 5, 20 / 11 is pixel 1, sample 3
                    // with three channels.
                    tap.first_sample = static_cast<double>(i * width / count * ch);
                    tap.w0 = a * t * (t - 1) * (t - 1);
                    tap.w2 = ((a + 2) * u * u - u - 1) * -t;
                    tap.w3 = a * t * t * u;
                    tap.w1 = ((1 - tap.w0) - tap.w2) - tap.w3;
                }
                for (const double high : {255.5, 63.5}) {
                    std::vector<unsigned char> out((count + 4) * ch, 0xA5);
                    const std::uint64_t done = kel_scale_cubic_bytes_vector(
                        padded.data(), reinterpret_cast<const unsigned char*>(taps.data()),
                        sizeof(Tap), count, ch, -0.5, high, out.data());
                    ASSERT_LE(done, count);
                    // Without AVX2 done is 0 and nothing is compared.
                    for (std::uint64_t i = 0; i < done; ++i) {
                        const auto at = static_cast<std::uint64_t>(taps[i].first_sample);
                        for (std::uint64_t c = 0; c < ch; ++c) {
                            ASSERT_EQ(out[i * ch + c],
                                      convolved(&padded[at + c], ch, taps[i], -0.5, high))
                                << ch << " " << a << " " << width << " " << i;
                        }
                    }
                    // The byte after the last finished pixel must keep its fill value.
                    EXPECT_EQ(out[done * ch], 0xA5);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kel
