/*
 * Checks that a 32-byte request to FmtLibRandomBytes leaves bytes 32 to 39 alone, that two
 * requests differ, and that a zero length succeeds.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

TEST(FmtLibRandomBytes, FillsExactlyTheLengthAndDiffersBetweenCalls) {
    std::array<std::uint8_t, 40> a{}, b{};
    // The non-zero fill makes a stray write past byte 31 show.
    a.fill(0xA5);
    b.fill(0xA5);
    ASSERT_EQ(FmtLibRandomBytes(a.data(), 32), 0);
    ASSERT_EQ(FmtLibRandomBytes(b.data(), 32), 0);
    for (std::size_t k = 32; k < a.size(); ++k) {
        EXPECT_EQ(a[k], 0xA5) << k;
        EXPECT_EQ(b[k], 0xA5) << k;
    }
    EXPECT_FALSE(std::equal(a.begin(), a.begin() + 32, b.begin()));
    EXPECT_EQ(FmtLibRandomBytes(a.data(), 0), 0);
}

}  // namespace
