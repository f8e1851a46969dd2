// The position rules as tables: ranges from the paper, accepted texts, shown texts, the
// conversion into the other unit and the composed messages.
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPosition.h"

#include <gtest/gtest.h>

namespace trav::watermark {
namespace {

TEST(WatermarkPositionTest, RangesFromPaperAndOrientation) {
    // The height comes first: horizontal limits in portrait come from 595, giving 105 mm, and
    // vertical ones from 842, giving 148.
    const PaperSize a4{842, 595};
    struct Case {
        PaperSize paper;
        std::uint16_t orientation;
        std::int32_t type;
        PositionUnit unit;
        std::int32_t bound;
    };
    // Orientation 3 behaves like 1, while 2 and 4 swap the sides. For 842 in inches, (5.847 +
    // 0.05) * 10 = 58.97 is cut to 58. An empty paper still yields a range, of 0 to 0, rather than
    // none.
    const Case cases[] = {
        {a4, 1, 0, PositionUnit::Millimetres, 105}, {a4, 1, 0, PositionUnit::Inches, 41},
        {a4, 1, 1, PositionUnit::Millimetres, 148}, {a4, 1, 1, PositionUnit::Inches, 58},
        {a4, 3, 0, PositionUnit::Millimetres, 105}, {a4, 2, 0, PositionUnit::Millimetres, 148},
        {a4, 4, 1, PositionUnit::Inches, 41},       {a4, 2, 1, PositionUnit::Millimetres, 105},
        {{}, 1, 0, PositionUnit::Millimetres, 0},   {{}, 2, 1, PositionUnit::Inches, 0},
    };
    for (const Case& c : cases) {
        const auto range = PositionRange(c.paper, c.orientation, c.type, c.unit);
        // Stops the test before an empty optional is dereferenced.
        ASSERT_TRUE(range);
        EXPECT_EQ(range->minimum, -c.bound) << c.orientation << " " << c.type;
        EXPECT_EQ(range->maximum, c.bound) << c.orientation << " " << c.type;
    }
    // Orientations just outside 1 to 4, and then an unknown type, give no range at all.
    EXPECT_FALSE(PositionRange(a4, 0, 0, PositionUnit::Inches));
    EXPECT_FALSE(PositionRange(a4, 5, 0, PositionUnit::Inches));
    EXPECT_FALSE(PositionRange(a4, 1, 2, PositionUnit::Inches));
}

TEST(WatermarkPositionTest, AcceptedTexts) {
    // These are the horizontal bounds of the portrait sheet in the test above.
    const WMEditValueRange inches{-41, 41}, mm{-105, 105};
    // The refusals have different causes: misplaced or repeated points, misplaced signs, a minus
    // on a zero value ("-" alone reads as 0), and 42 tenths against a limit of 41.
    for (const char* refused :
         {"1.25", ".5", "5.", "1.2.3", "--1", "1-", "-0.0", "-0", "-", "4.2", "-4.2", "1.."}) {
        EXPECT_FALSE(IsInchTextValid(refused, inches)) << refused;
    }
    // The point is optional, so "3" means 30 tenths; both limits themselves are allowed.
    for (const char* accepted : {"-0.5", "4.1", "-4.1", "0", "0.0", "3", "-3"}) {
        EXPECT_TRUE(IsInchTextValid(accepted, inches)) << accepted;
    }
    for (const char* refused : {"106", "-106", "--1", "1-", "-0", "-"}) {
        EXPECT_FALSE(IsMMTextValid(refused, mm)) << refused;
    }
    for (const char* accepted : {"105", "-105", "0", "-1"}) {
        EXPECT_TRUE(IsMMTextValid(accepted, mm)) << accepted;
    }
    // An empty paper accepts only 0.
    EXPECT_TRUE(IsInchTextValid("0.0", {0, 0}));
    // One tenth is already outside a range of 0 to 0.
    EXPECT_FALSE(IsInchTextValid("0.1", {0, 0}));
    EXPECT_FALSE(IsMMTextValid("1", {0, 0}));
}

TEST(WatermarkPositionTest, ShownAndConvertedTexts) {
    EXPECT_EQ(PositionText(-41, PositionUnit::Inches), "-4.1");
    // Guards the sign when the whole part is 0.
    EXPECT_EQ(PositionText(-5, PositionUnit::Inches), "-0.5");
    EXPECT_EQ(PositionText(0, PositionUnit::Inches), "0.0");
    EXPECT_EQ(PositionText(-105, PositionUnit::Millimetres), "-105");
    // Reads back the text shown above, so -5 survives the round trip.
    EXPECT_EQ(PositionValue("-0.5", PositionUnit::Inches), -5);
    EXPECT_EQ(PositionValue("2.0", PositionUnit::Inches), 20);
    EXPECT_EQ(PositionValue("-12", PositionUnit::Millimetres), -12);
    struct Case {
        const char* from;
        PositionUnit into;
        std::int32_t maximum;
        const char* expected;
    };
    // "-105" gives 4.134 inches, which rounds to the limit itself. "4.1" gives 104.14 mm, so 104,
    // and is then cut to 100, which shows that the cap comes after the rounding.
    const Case cases[] = {
        {"2.0", PositionUnit::Millimetres, 105, "51"},    // 50.8
        {"-1.0", PositionUnit::Millimetres, 105, "-25"},  // -25.4
        {"100", PositionUnit::Inches, 41, "3.9"},         // 3.937
        {"-105", PositionUnit::Inches, 41, "-4.1"},
        {"150", PositionUnit::Inches, 41, "4.1"},  // above the maximum
        {"4.1", PositionUnit::Millimetres, 100, "100"},
        {"0", PositionUnit::Inches, 41, "0.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertedPositionText(c.from, c.into, c.maximum), c.expected) << c.from;
    }
}

TEST(WatermarkPositionTest, ComposedMessages) {
    const std::string message = "From -[n] to [n] only.";
    EXPECT_EQ(ComposePositionMessage(message, -105, PositionUnit::Millimetres),
              "From -105 to 105 only.");
    EXPECT_EQ(ComposePositionMessage(message, -41, PositionUnit::Inches), "From -4.1 to 4.1 only.");
    // A plain "[n]" without an earlier "-[n]" is no bound and stays as written.
    EXPECT_EQ(ComposePositionMessage("Up to [n].", -41, PositionUnit::Inches), "Up to [n].");
    EXPECT_EQ(ComposePositionMessage("No bounds.", -41, PositionUnit::Inches), "No bounds.");
    // Pieces beyond the head, the middle and the tail are dropped.
    EXPECT_EQ(ComposePositionMessage("a-[n]b[n]c[n]d-[n]e", -7, PositionUnit::Millimetres),
              "a-7b7c");
    // The first 0 follows the minus and the second is added although the message has no place for
    // it.
    EXPECT_EQ(ComposePositionMessage("-[n]", 0, PositionUnit::Millimetres), "-00");
}

}  // namespace
}  // namespace trav::watermark
