// End to end through a private scheduler: the dialog host prints to a queue of a fixture PPD
// with the image-options panel loaded. A script chooses Black, tries the Smooth screen that
// Black forbids, and prints; another moves the brightness and changes the image settings
// window's input profile before Cancel or OK. The job as the scheduler keeps it holds the panel's
// choices, and libcups (python3-cups) finds them free of conflicts, until Smooth is marked too.
// A third opens the colour balance window, steps a cyan shift and takes the window's screenshot.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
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

// Prints through the dialog host to the queue with the script as the user; the job's
// attributes.
std::map<std::string, std::string> printWithScript(PrivateScheduler& scheduler,
                                                   const std::string& queue,
                                                   const std::string& script,
                                                   const std::string& screenshots = "") {
    const fs::path folder = fs::path(scheduler.folder()) / ("imageoptions-" + queue);
    fs::create_directories(folder);
    std::ofstream(folder / "script") << script;
    std::vector<std::string> args = {"CUPS_SERVER=" + scheduler.server(),
                                     "XDG_DATA_HOME=" + (folder / "user").string(),
                                     "UI_SCRIPT=" + (folder / "script").string()};
    if (!screenshots.empty()) args.push_back("UI_SCREENSHOT_DIR=" + screenshots);
    for (std::string word :
         {std::string(std::getenv("MFP_PRINT_DIALOG_HOST")), std::string("--queue"), queue}) {
        args.push_back(std::move(word));
    }
    const auto ran = platform::spawn::runCapturingOutput("/usr/bin/env", args,
                                                         std::chrono::seconds(90), 1 << 20);
    EXPECT_EQ(ran.exitStatus, 0) << ran.output;
    const int job = std::atoi(ran.output.c_str());
    EXPECT_GT(job, 0) << ran.output;
    std::optional<std::string> listing;
    for (int i = 0; i < 100 && !listing && job > 0; ++i) {
        listing = scheduler.jobAttributes(job);
        if (!listing) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(listing);
    return listing ? attributesOf(*listing) : std::map<std::string, std::string>{};
}

// The brightness at +3 is the PPD's first choice; the image settings window's input profile
// reaches the job only through OK.
TEST(ImageOptionsCupsd, BrightnessAndTheAdjustmentWindowsChoicesReachTheJob) {
    std::string why;
    PrivateScheduler* scheduler = PrivateScheduler::shared(&why);
    ASSERT_NE(scheduler, nullptr) << why;
    const std::string ppd =
        std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/imageoptions/adjust.ppd";
    ASSERT_TRUE(scheduler->addQueue("IA", "file:///dev/null", ppd, &why)) << why;
    const struct Case {
        const char* button;
        const char* profile;
    } cases[] = {{"cancelButtonIA", "sRGB"}, {"OKButtonIA", "AdobeRGB"}};
    for (const Case& c : cases) {
        const auto attributes =
            printWithScript(*scheduler, "IA",
                            std::string("wait Print\n"
                                        "select Print panelMenu \"Image Options\"\n"
                                        "state Print #102 3\n"
                                        "click Print #1042\n"
                                        "click Print #105\n"
                                        "wait \"Image Settings\"\n"
                                        "select \"Image Settings\" #502 \"Adobe RGB\"\n"
                                        "click \"Image Settings\" ") +
                                c.button + "\nclick Print print\n");
        ASSERT_TRUE(attributes.count("ZRBrightness")) << c.button;
        EXPECT_EQ(attributes.at("ZRBrightness"), "3") << c.button;
        ASSERT_TRUE(attributes.count("ZRRGBInputProfile")) << c.button;
        EXPECT_EQ(attributes.at("ZRRGBInputProfile"), c.profile) << c.button;
    }
}

// The cells of the shade in a screenshot: the pixels of the colour over a cell's inside.
int cellsOfShade(const QImage& image, QRgb shade) {
    constexpr int kCellInside = 51 * 14;
    int pixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) pixels += (image.pixel(x, y) & 0xFFFFFF) == shade;
    }
    return (pixels + kCellInside / 2) / kCellInside;
}

// The adjustment on and a cyan mid shift of -2 reach the job; the window's screenshot shows two
// cells in the cyan mid column.
TEST(ImageOptionsCupsd, ColourBalanceWindowsShiftReachesTheJob) {
    std::string why;
    PrivateScheduler* scheduler = PrivateScheduler::shared(&why);
    ASSERT_NE(scheduler, nullptr) << why;
    const std::string ppd =
        std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/imageoptions/balance.ppd";
    ASSERT_TRUE(scheduler->addQueue("CB", "file:///dev/null", ppd, &why)) << why;
    const fs::path shots = fs::path(scheduler->folder()) / "imageoptions-CB-screenshots";
    fs::create_directories(shots);
    const auto attributes = printWithScript(*scheduler, "CB",
                                            "wait Print\n"
                                            "select Print panelMenu \"Image Options\"\n"
                                            "click Print #110\n"
                                            "wait \"Color Balance\"\n"
                                            "click \"Color Balance\" #3101\n"
                                            "select \"Color Balance\" #3102 Cyan\n"
                                            "step \"Color Balance\" #3611 -2\n"
                                            "screenshot \"Color Balance\"\n"
                                            "click \"Color Balance\" #3703\n"
                                            "click Print print\n",
                                            shots.string());
    ASSERT_TRUE(attributes.count("ZRColorBalanceAdjustment"));
    EXPECT_EQ(attributes.at("ZRColorBalanceAdjustment"), "true");
    ASSERT_TRUE(attributes.count("ZRColorDensityCyanMid"));
    EXPECT_EQ(attributes.at("ZRColorDensityCyanMid"), "-2");
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(shots)) {
        if (entry.path().filename().string().find("script") != std::string::npos) {
            pictures.push_back(entry.path());
        }
    }
    ASSERT_EQ(pictures.size(), 1u);
    const QImage shot(QString::fromStdString(pictures.front().string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(cellsOfShade(shot, qRgb(0, 255, 255) & 0xFFFFFF), 2);
    // The low and high shifts are 0: four cells each.
    EXPECT_EQ(cellsOfShade(shot, qRgb(164, 249, 249) & 0xFFFFFF), 4);
    EXPECT_EQ(cellsOfShade(shot, qRgb(48, 205, 205) & 0xFFFFFF), 4);
}

TEST(ImageOptionsCupsd, PrintedChoicesReachTheSchedulerFreeOfConflicts) {
    std::string why;
    PrivateScheduler* scheduler = PrivateScheduler::shared(&why);
    ASSERT_NE(scheduler, nullptr) << why;
    const std::string ppd =
        std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/imageoptions/io.ppd";
    ASSERT_TRUE(scheduler->addQueue("T", "file:///dev/null", ppd, &why)) << why;

    const auto attributes = printWithScript(*scheduler, "T",
                                            "wait Print\n"
                                            "select Print panelMenu \"Image Options\"\n"
                                            "select Print #101 Black\n"
                                            "select Print #109 Smooth\n"
                                            "click Print print\n");
    ASSERT_TRUE(attributes.count("ZRColorMode"));
    EXPECT_EQ(attributes.at("ZRColorMode"), "Black");
    ASSERT_TRUE(attributes.count("ZREngineScreen"));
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
    for (const char* name : {"io.ppd", "adjust.ppd", "balance.ppd"}) {
        const std::string ppd =
            std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/imageoptions/" + name;
        const auto ran = platform::spawn::runCapturingOutput(
            "/usr/bin/cupstestppd", {"-I", "filters", ppd}, std::chrono::seconds(30), 1 << 16);
        EXPECT_EQ(ran.exitStatus, 0) << name << ran.output;
    }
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
