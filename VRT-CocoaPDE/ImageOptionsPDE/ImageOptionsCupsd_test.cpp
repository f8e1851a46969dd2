// End to end through a private scheduler: the dialog host prints to a queue of the fixture PPD
// with the image-options panel loaded; a script chooses Black, tries the Smooth screen that
// Black forbids, and prints. The job as the scheduler keeps it holds the panel's choices, and
// libcups (python3-cups) finds them free of conflicts, until Smooth is marked too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/print/testing/PrivateScheduler.h"
#include "platform/spawn/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using platform::print::testing::PrivateScheduler;

// "name (type) = value" lines of ipptool: the job-template attributes by name.
std::map<std::string, std::string> attributesOf(const std::string& listing) {
    std::map<std::string, std::string> found;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const auto open = line.find(" ("), equals = line.find(") = ");
        if (open == std::string::npos || equals == std::string::npos || equals < open) continue;
        std::string name = line.substr(0, open);
        name.erase(0, name.find_first_not_of(' '));
        found.emplace(name, line.substr(equals + 4));
    }
    return found;
}

TEST(ImageOptionsCupsd, PrintedChoicesReachTheSchedulerFreeOfConflicts) {
    std::string why;
    PrivateScheduler* scheduler = PrivateScheduler::shared(&why);
    ASSERT_NE(scheduler, nullptr) << why;
    const std::string ppd =
        std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/imageoptions/io.ppd";
    ASSERT_TRUE(scheduler->addQueue("T", "file:///dev/null", ppd, &why)) << why;

    const fs::path folder = fs::path(scheduler->folder()) / "imageoptions";
    fs::create_directories(folder);
    std::ofstream(folder / "script") << "wait Print\n"
                                        "select Print panelMenu \"Image Options\"\n"
                                        "select Print #101 Black\n"
                                        "select Print #109 Smooth\n"
                                        "click Print print\n";
    const auto ran = platform::spawn::runCapturingOutput(
        "/usr/bin/env",
        {"CUPS_SERVER=" + scheduler->server(), "XDG_DATA_HOME=" + (folder / "user").string(),
         "UI_SCRIPT=" + (folder / "script").string(), std::getenv("MFP_PRINT_DIALOG_HOST"),
         "--queue", "T"},
        std::chrono::seconds(90), 1 << 20);
    ASSERT_EQ(ran.exitStatus, 0) << ran.output;
    const int job = std::atoi(ran.output.c_str());
    ASSERT_GT(job, 0) << ran.output;

    std::optional<std::string> listing;
    for (int i = 0; i < 100 && !listing; ++i) {
        listing = scheduler->jobAttributes(job);
        if (!listing) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(listing);
    const auto attributes = attributesOf(*listing);
    ASSERT_TRUE(attributes.count("ZRColorMode")) << *listing;
    EXPECT_EQ(attributes.at("ZRColorMode"), "Black");
    ASSERT_TRUE(attributes.count("ZREngineScreen")) << *listing;
    EXPECT_EQ(attributes.at("ZREngineScreen"), "Auto");

    // Every attribute that names an option of the PPD, marked by libcups.
    const char* check =
        "import cups,sys\n"
        "ppd=cups.PPD(sys.argv[1]); ppd.markDefaults()\n"
        "names={o.keyword for g in ppd.optionGroups for o in g.options}\n"
        "for pair in sys.argv[2:]:\n"
        "    k,v=pair.split('=',1)\n"
        "    if k in names: ppd.markOption(k,v)\n"
        "before=ppd.conflicts(); ppd.markOption('ZREngineScreen','Smooth')\n"
        "print(before, ppd.conflicts())\n";
    std::vector<std::string> args = {"-c", check, ppd};
    for (const auto& [name, value] : attributes) args.push_back(name + "=" + value);
    const auto checked = platform::spawn::runCapturingOutput(std::getenv("MFP_PYTHON3"), args,
                                                             std::chrono::seconds(30), 1 << 16);
    ASSERT_EQ(checked.exitStatus, 0) << checked.output;
    std::istringstream counts(checked.output);
    int before = -1, withSmooth = -1;
    counts >> before >> withSmooth;
    EXPECT_EQ(before, 0) << checked.output;
    EXPECT_GT(withSmooth, 0) << checked.output;
}

}  // namespace

namespace {

// The fixture is a sound PPD; its filter is the private scheduler's own, so filters are not
// looked up.
TEST(ImageOptionsFixture, PassesCupstestppd) {
    const std::string ppd =
        std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/imageoptions/io.ppd";
    const auto ran = platform::spawn::runCapturingOutput(
        "/usr/bin/cupstestppd", {"-I", "filters", ppd}, std::chrono::seconds(30), 1 << 16);
    EXPECT_EQ(ran.exitStatus, 0) << ran.output;
}

}  // namespace

namespace {

TEST(ImageOptionsModule, ExportsOnlyItsFactory) {
    const auto ran = platform::spawn::runCapturingOutput(
        "/usr/bin/nm", {"-D", "--defined-only", std::getenv("MFP_IMAGEOPTIONS_MODULE")},
        std::chrono::seconds(30), 1 << 20);
    ASSERT_EQ(ran.exitStatus, 0) << ran.output;
    std::istringstream lines(ran.output);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        names.push_back(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(names, std::vector<std::string>{"ImageOptionsRSLWTRAVPDEPluginmrdak15"})
        << ran.output;
}

}  // namespace
