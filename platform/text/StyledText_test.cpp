/*
 * Takes one StyledText through a chain of style changes, each step starting from the runs the last
 * one left.
 */
#include "platform/text/StyledText.h"

#include <gtest/gtest.h>

namespace {

using platform::text::StyledText;
using platform::text::TextRun;

TEST(StyledTextTest, BoldHeadOverPlainBody) {
    StyledText detail;
    detail.append("Name :\tAnna\n");
    detail.append("Fax :\t123\n");
    detail.append("Memo :\tx\n");
    // The lines have 12, 10 and 9 bytes, and equal styles join into one run of 31.
    EXPECT_EQ(detail.runs(), (std::vector<TextRun>{{0, 31, false, 12.0}}));

    detail.setStyle(0, 22, true, 12.0);  // the first two lines
    EXPECT_EQ(detail.runs(), (std::vector<TextRun>{{0, 22, true, 12.0}, {22, 9, false, 12.0}}));
    detail.setStyle(5, 3, false, 10.0);  // splits the bold run
    EXPECT_EQ(
        detail.runs(),
        (std::vector<TextRun>{
            {0, 5, true, 12.0}, {5, 3, false, 10.0}, {8, 14, true, 12.0}, {22, 9, false, 12.0}}));
    // The whole text gets one style again, so the four runs merge back into one.
    detail.setStyle(0, 1000, false, 12.0);  // cut to the text
    EXPECT_EQ(detail.runs(), (std::vector<TextRun>{{0, 31, false, 12.0}}));
    detail.setStyle(40, 5, true, 12.0);  // past the end: nothing
    EXPECT_EQ(detail.runs().size(), 1u);
    EXPECT_EQ(detail.text(), "Name :\tAnna\nFax :\t123\nMemo :\tx\n");
}

}  // namespace
