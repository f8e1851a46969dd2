// The product type found from the options the controls report.
#include "VRT-CocoaPDE/ImageOptionsPDE/CPPDChecker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"

namespace imageoptions {
namespace {

// Each table case reports the 24 keywords as present or absent, then expects a match flag and a
// type. An absent keyword is still reported, with false; an unreported one is never passed to
// AddCheck, and that alone makes the check fail.
TEST(CPPDChecker, FindsTheProductTypeOfTheReportedOptions) {
    struct Case {
        const char* name;
        std::set<std::string> absent;      // reported absent
        std::set<std::string> unreported;  // never reported
        std::set<std::string> extra;       // reported present, outside the master list
        bool matches;
        int result;
    } const cases[] = {
        {"all 24", {}, {}, {}, true, 5},
        {"no target paper", {kCMYKCorrectionTarget}, {}, {}, true, 4},
        {"no CMYK corrections", {kCMYKCorrectionSTD, kCMYKCorrectionTarget}, {}, {}, true, 2},
        {"basic",
         {kRGBCorrection, kCMYKCorrectionSTD, kRGBInputProfile, kColorTemperature,
          kCMYKCorrectionTarget},
         {},
         {},
         true,
         1},
        {"input profile without RGB correction", {kRGBCorrection}, {}, {}, false, -1},
        {"one control never initialised", {}, {kColorDensityCyanMid}, {}, false, -1},
        {"a keyword outside the list", {}, {}, {kBlackOverprint}, true, 5},
    };
    CPPDChecker& checker = CPPDChecker::Instance();
    for (const Case& c : cases) {
        // The cases share one checker, so Init() has to drop the previous reports and type:
        // "basic" leaves 1, yet the case after it expects -1.
        checker.Init();
        for (const char* keyword : kProductTypeKeywords) {
            if (c.unreported.count(keyword)) continue;
            EXPECT_TRUE(checker.AddCheck(keyword, !c.absent.count(keyword)));
        }
        // The return value is not tested here; the extra keyword must simply leave the type at 5.
        for (const std::string& keyword : c.extra) checker.AddCheck(keyword, true);
        EXPECT_EQ(checker.RunCheck(), c.matches) << c.name;
        EXPECT_EQ(checker.result(), c.result) << c.name;
    }
    // A failed check leaves the type found before.
    checker.Init();
    for (const char* keyword : kProductTypeKeywords) checker.AddCheck(keyword, true);
    ASSERT_TRUE(checker.RunCheck());
    // Changes one report without calling Init(). The same options gave -1 in the table, where
    // Init() came first; here the 5 found above must remain.
    checker.AddCheck(kRGBCorrection, false);
    EXPECT_FALSE(checker.RunCheck());
    EXPECT_EQ(checker.result(), 5);
}

}  // namespace
}  // namespace imageoptions
