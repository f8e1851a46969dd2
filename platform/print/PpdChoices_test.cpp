/*
 * Checks marking, listing and applying PPD choices against the basic test PPD. The fixture opens
 * the PPD anew for each test, so marks made in one do not reach the next. The tests mark through
 * the functions of PpdChoices and read the result back from the PPD, the page format and the print
 * settings, which have to agree.
 */
#include "platform/print/PpdChoices.h"

#include <gtest/gtest.h>

#include "platform/print/CupsPrinter.h"
#include "platform/print/testing/PrintTestSupport.h"

namespace platform::print {
namespace {

class PpdChoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        opened_ = OpenedPPD::open(printerFromFixture(testsupport::basicPPD(), "", "T"), &why);
        ASSERT_NE(opened_, nullptr) << why;
        ppd_ = opened_->ppd();
    }
    // Owns the PPD; the plain handle below is valid as long as this object lives.
    std::unique_ptr<OpenedPPD> opened_;
    ppd_file_s* ppd_ = nullptr;
};

TEST_F(PpdChoicesTest, MarksOnlyWhatThePPDOffers) {
    struct Case {
        const char* option;
        const char* choice;
        bool accepted;
    } const cases[] = {
        {"ZRColorMode", "Gray", true},
        {"ZRColorMode", "Sepia", false},
        {"ZRNoSuchOption", "Gray", false},
        {"PageSize", "A4", true},
        {"PageSize", "Custom.300x400", true},
        {"PageSize", "Custom.2000x400", false},  // wider than the printer takes
        {"PageSize", "Custom.300x", false},
        {"PageSize", "Custom.-3x400", false},
    };
    // The cases run in order on one PPD, so accepted marks stay for the later cases and for the
    // two checks after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + "=" + c.choice);
        // For the option the PPD lacks, both readings are empty, so the comparison holds there
        // too.
        const auto before = markedPPDChoice(ppd_, c.option);
        EXPECT_EQ(markPPDChoice(ppd_, c.option, c.choice), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(markedPPDChoice(ppd_, c.option), before);
        }
    }
    EXPECT_EQ(markedPPDChoice(ppd_, "ZRColorMode"), "Gray");
    // The last accepted PageSize was 300 by 400, yet the mark reads "Custom" without the numbers.
    EXPECT_EQ(markedPPDChoice(ppd_, "PageSize"), "Custom");
}

TEST_F(PpdChoicesTest, ListsMarkedChoicesInPPDOrder) {
    ASSERT_TRUE(markPPDChoice(ppd_, "ZRResolution", "1200dpi"));
    const auto marked = markedPPDChoices(ppd_);
    std::vector<std::string> keywords;
    for (const auto& [keyword, choice] : marked) keywords.push_back(keyword);
    // Marking the PageSize default unmarks PageRegion.
    EXPECT_EQ(keywords,
              (std::vector<std::string>{"PageSize", "ZRColorMode", "ZRResolution", "ZRToner"}));
    // Index 2 is ZRResolution in the order checked above.
    EXPECT_EQ(marked[2].second, "1200dpi");
    // The PPD takes custom sizes, but "Custom" is not listed as a paper.
    EXPECT_EQ(paperNames(ppd_), (std::vector<std::string>{"Letter", "A4"}));
    EXPECT_TRUE(acceptsCustomPaper(ppd_));
}

TEST_F(PpdChoicesTest, PaperComesFromThePageSize) {
    PageFormat format;
    PrintSettings settings;
    ASSERT_TRUE(applyMarkedPaper(ppd_, format, settings));
    EXPECT_DOUBLE_EQ(format.paperWidth(), 612);
    EXPECT_DOUBLE_EQ(format.paperLength(), 792);
    // A named paper leaves no entry under the mapping key.
    EXPECT_EQ(settings.find(kPageToPaperMappingMediaName), nullptr);

    ASSERT_TRUE(choosePaper(ppd_, "A4", format, settings));
    EXPECT_DOUBLE_EQ(format.paperWidth(), 595);
    EXPECT_DOUBLE_EQ(format.paperLength(), 842);
    const PMRect rect = format.unadjustedPaperRect();
    // The imageable area of A4 ends 806 points above the bottom edge, so the paper starts 36
    // points above the origin.
    EXPECT_DOUBLE_EQ(rect.top, 806 - 842);
    EXPECT_DOUBLE_EQ(rect.left, -18);

    // A custom paper is named under the mapping key as "Custom." then width "x" height.
    ASSERT_TRUE(choosePaper(ppd_, "Custom.595x842", format, settings));
    ASSERT_NE(settings.find(kPageToPaperMappingMediaName), nullptr);
    EXPECT_EQ(*settings.find(kPageToPaperMappingMediaName), "Custom.595x842");
    EXPECT_DOUBLE_EQ(format.paperWidth(), 595);
    EXPECT_DOUBLE_EQ(format.paperLength(), 842);
    // A paper the PPD does not offer is refused and the page format keeps the earlier one.
    EXPECT_FALSE(choosePaper(ppd_, "Tabloid", format, settings));
    EXPECT_DOUBLE_EQ(format.paperWidth(), 595);
}

}  // namespace
}  // namespace platform::print
