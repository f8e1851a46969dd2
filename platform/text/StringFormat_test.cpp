/*
 * Checks formatString from outside with whole formats: the first test covers placeholders that get
 * filled, the second those that must come back unchanged because the argument is absent or of
 * another kind, or the placeholder itself is refused.
 */
#include "platform/text/StringFormat.h"

#include <gtest/gtest.h>

namespace {

using platform::text::formatString;

TEST(StringFormatTest, FillsCheckedPlaceholders) {
    EXPECT_EQ(formatString("%@ :\t%@\n", {"Name", "Anna"}), "Name :\tAnna\n");
    EXPECT_EQ(formatString("<%@:%d> %@", {"read", 42, "ok"}), "<read:42> ok");
    EXPECT_EQ(formatString("%03d|%ld|%u|%x|%08x|%X", {7, 1L << 40, 3u, 255, 0xbeef, 0xab}),
              "007|1099511627776|3|ff|0000beef|AB");
    EXPECT_EQ(formatString("%s and %%d", {"text"}), "text and %d");
    EXPECT_EQ(formatString("%2$@ %1$@", {"world", "hello"}), "hello world");
    EXPECT_EQ(formatString("%@", {12}), "12");
    EXPECT_EQ(formatString("%.2f", {1.5}), "1.50");
    EXPECT_EQ(formatString("%u", {-1}), "4294967295");  // read as a 32-bit unsigned
}

TEST(StringFormatTest, UnmatchedPlaceholdersStayAsWritten) {
    EXPECT_EQ(formatString("%@ and %@", {"one"}), "one and %@");
    EXPECT_EQ(formatString("%d", {"not a number"}), "%d");
    EXPECT_EQ(formatString("%s", {5}), "%s");
    // The first two conversions are not accepted and the last '%' has none, so the argument stays
    // unused.
    EXPECT_EQ(formatString("%n %p %", {1}), "%n %p %");
    // The width is above the limit of 1024.
    EXPECT_EQ(formatString("%99999d", {1}), "%99999d");
    EXPECT_EQ(formatString("%5$@", {"a"}), "%5$@");
    EXPECT_EQ(formatString("100%", {}), "100%");
}

}  // namespace
