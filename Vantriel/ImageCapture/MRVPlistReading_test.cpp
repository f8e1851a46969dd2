/*
 * Checks plistUnsigned against a table of integers, reals, a boolean, text and a null pointer.
 */
#include "Vantriel/ImageCapture/MRVPlistReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using platform::PlistValue;

TEST(PlistReading, UnsignedKeysWrapIntegersCutRealsAndRefuseWhatIsNoNumber) {
    struct Case {
        const char* name;
        PlistValue value;
        std::optional<std::uint32_t> expected;
    };
    // 2^60 + 7 must yield 7: doubles of that size are 256 apart, so a detour through double would
    // lose the low bits and give 0. -2.5 is cut to -2 before it wraps to 0xFFFFFFFE, and 2^63 is
    // the first positive real refused.
    const Case cases[] = {
        {"integer", PlistValue::integer(600), 600u},
        {"negative integer wraps", PlistValue::integer(-1), 0xFFFFFFFFu},
        {"integer beyond 2^53 keeps its low bits", PlistValue::integer((1LL << 60) + 7), 7u},
        {"real is cut toward zero", PlistValue::real(300.7), 300u},
        {"negative real", PlistValue::real(-2.5), 0xFFFFFFFEu},
        {"boolean", PlistValue::boolean(true), 1u},
        {"NaN", PlistValue::real(std::nan("")), std::nullopt},
        {"infinite", PlistValue::real(-std::numeric_limits<double>::infinity()), std::nullopt},
        {"huge real", PlistValue::real(1e300), std::nullopt},
        {"2^63", PlistValue::real(9223372036854775808.0), std::nullopt},
        {"text", PlistValue::string("600"), std::nullopt},
    };
    for (const auto& c : cases) {
        // Adds the case name to a failure message, which would otherwise not tell which row
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plistUnsigned(&c.value), c.expected);
    }
    EXPECT_EQ(plistUnsigned(nullptr), std::nullopt);
}

}  // namespace
