/*
 * Checks the options of a job and their text dump without a scheduler. A fixture PPD is opened, a
 * custom paper and a color mode are chosen in it, and jobOptions is then expected to merge those
 * marks with the settings and the orientation. Options are looked up by name through valueOf, and
 * their order is checked separately.
 */
#include "platform/print/JobOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/print/CupsPrinter.h"
#include "platform/print/PpdChoices.h"
#include "platform/print/testing/PrintTestSupport.h"

namespace platform::print {
namespace {

std::string valueOf(const std::vector<JobOption>& options, const std::string& name) {
    for (const auto& [key, value] : options) {
        if (key == name) return value;
    }
    // A marker instead of an empty string, so that a missing option differs from one with an empty
    // value.
    return "<none>";
}

TEST(JobOptions, OrientationGoesAsItsIPPValue) {
    const std::pair<PMOrientation, int> cases[] = {
        {kPMPortrait, 3}, {kPMLandscape, 4}, {kPMReversePortrait, 6}, {kPMReverseLandscape, 5}};
    for (const auto& [orientation, ipp] : cases) {
        EXPECT_EQ(orientationRequested(orientation), ipp);
        PageFormat format;
        format.setOrientation(orientation);
        // A null PPD is allowed here: the orientation comes from the page format alone.
        EXPECT_EQ(valueOf(jobOptions(PrintSettings(), nullptr, format), "orientation-requested"),
                  std::to_string(ipp));
    }
}

TEST(JobOptions, SettingsTextsGoUnchangedBesideTheMarkedChoices) {
    std::string why;
    auto opened = OpenedPPD::open(printerFromFixture(testsupport::basicPPD(), "", "T"), &why);
    ASSERT_NE(opened, nullptr) << why;
    PrintSettings settings;
    // Quotes, a backslash, a comma and UTF-8 bytes would show any quoting or re-encoding. The
    // literal is split before the final "e" because \x9F would otherwise take it as another hex
    // digit.
    const std::string awkward =
        "say \"hi\", C:\\dir 'x' Gr\xC3\xBC\xC3\x9F"
        "e";
    settings.set("com.korvalen.nd.kqm.printsettings.Zeta", awkward, false);
    settings.set("com.korvalen.nd.kqm.printsettings.Alpha", "/97/44/98", false);
    PageFormat format;
    ASSERT_TRUE(choosePaper(opened->ppd(), "Custom.300x400", format, settings));
    ASSERT_TRUE(markPPDChoice(opened->ppd(), "ZRColorMode", "Gray"));

    const auto options = jobOptions(settings, opened->ppd(), format);
    EXPECT_EQ(valueOf(options, "com.korvalen.nd.kqm.printsettings.Zeta"), awkward);
    EXPECT_EQ(valueOf(options, "com.korvalen.nd.kqm.printsettings.Alpha"), "/97/44/98");
    EXPECT_EQ(valueOf(options, "ZRColorMode"), "Gray");
    // Not chosen in this test, so it comes from the defaults marked when the PPD was opened.
    EXPECT_EQ(valueOf(options, "ZRToner"), "Normal");
    EXPECT_EQ(valueOf(options, "PageSize"), "Custom.300x400");
    EXPECT_EQ(valueOf(options, std::string(kPageToPaperMappingMediaName)), "Custom.300x400");
    // libcups's order: by name without regard to case.
    for (std::size_t i = 1; i < options.size(); ++i) {
        // Strictly less, so two names that differ only in case would fail as well.
        EXPECT_LT(strcasecmp(options[i - 1].first.c_str(), options[i].first.c_str()), 0);
    }

    char path[] = "/tmp/mfp-dump-XXXXXX";
    // mkstemp creates the file and thereby reserves the name; the descriptor is not needed, as
    // writeOptionDump opens the path itself.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(writeOptionDump(path, {{"a", "1 2"}, {"b", awkward}}, &why));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "a\t1 2\nb\t" + awkward + "\n");
    ::unlink(path);
    EXPECT_FALSE(writeOptionDump("/nonexistent/folder/dump", {}, &why));
    EXPECT_NE(why.find("/nonexistent/folder/dump"), std::string::npos);
}

}  // namespace
}  // namespace platform::print
