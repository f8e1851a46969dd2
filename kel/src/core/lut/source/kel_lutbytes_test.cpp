#include "kel/src/core/lut/source/kel_lutbytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kel/src/core/lut/source/kel_lutrows.h"
#include "kel/src/framework/base/public/kel_cpufeatures.h"

namespace kel::lut_rows {
namespace {

// Three interleaved channels through three random tables: the vector loop, where this CPU has
// it, and the scalar words it falls back to, against the tables looked up one sample at a time,
// over lengths around the vector step with every byte value in every channel; nothing past
// what the vector loop reports done is written.
TEST(LutBytes, InterleavedChannelsMatchTheirTables) {
    std::mt19937 rng(23);
    std::vector<unsigned char> tables(3 * 256);
    for (auto& entry : tables) entry = static_cast<unsigned char>(rng());
    const unsigned char* starts[3] = {tables.data(), tables.data() + 256, tables.data() + 512};
    constexpr std::uint64_t step = 192;
    std::vector<unsigned char> src(6 * step + 5);
    for (std::size_t i = 0; i < src.size(); ++i) {
        src[i] =
            i < 3 * 256 ? static_cast<unsigned char>(i / 3) : static_cast<unsigned char>(rng());
    }
    for (const unsigned char flip : {0x00, 0x80}) {
        for (const std::uint64_t n : {std::uint64_t{0}, std::uint64_t{3}, step - 3, step, step + 3,
                                      2 * step - 3, 4 * step + 9, 6 * step + 3}) {
            std::vector<unsigned char> expected(n);
            for (std::uint64_t i = 0; i < n; ++i) expected[i] = starts[i % 3][src[i] ^ flip];

            std::vector<unsigned char> vector(n + 1, 0xA5);
            const std::uint64_t done =
                interleaved3_bytes_vector(starts, flip, src.data(), vector.data(), n);
            EXPECT_EQ(done, cpu_has_avx512_vbmi() ? n - n % step : 0) << n;
            for (std::uint64_t i = 0; i < done; ++i) {
                ASSERT_EQ(vector[i], expected[i])
                    << "flip " << int{flip} << " n " << n << " at " << i;
            }
            for (std::uint64_t i = done; i <= n; ++i) ASSERT_EQ(vector[i], 0xA5) << n << " " << i;

            if (flip != 0) continue;  // the words take unsigned samples through unbiased tables
            std::vector<unsigned char> words(n);
            const std::uint64_t packed =
                packed_words<3, unsigned char, unsigned char>(starts, src.data(), words.data(), n);
            EXPECT_EQ(packed, n - n % 24) << n;
            words.resize(packed);
            expected.resize(packed);
            EXPECT_EQ(words, expected) << n;
        }
    }
}

}  // namespace
}  // namespace kel::lut_rows
