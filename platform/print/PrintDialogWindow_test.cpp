// The dialog window driven as a user would, through UI_SCRIPT, on the fixture printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/print/testing/PrintTestSupport.h"
#include "platform/spawn/ChildProcess.h"

namespace platform::print {
namespace {

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct DialogRun {
    int status;
    std::string dump;
    std::string summary;
};

DialogRun runDialog(const testsupport::TemporaryUserLibrary& library, const std::string& script,
                    std::vector<std::string> extra = {}) {
    const std::string folder = library.folder();
    std::ofstream(folder + "/script") << script;
    std::filesystem::create_directories(folder + "/shots");
    std::vector<std::string> args = {"UI_SCRIPT=" + folder + "/script",
                                     "UI_SCREENSHOT_DIR=" + folder + "/shots",
                                     std::getenv("MFP_PRINT_DIALOG_HOST"),
                                     "--ppd",
                                     testsupport::basicPPD(),
                                     "--device-uri",
                                     "usb://KORVALEN/Tessaline",
                                     "--printer-id",
                                     "T",
                                     "--dump-options",
                                     folder + "/dump",
                                     "--summary",
                                     folder + "/summary"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto ran =
        spawn::runCapturingOutput("/usr/bin/env", args, std::chrono::seconds(60), 1 << 16);
    return {ran.exitStatus, read(folder + "/dump"), read(folder + "/summary")};
}

TEST(PrintDialogWindow, PanelControlsAreDrivenByTagAndPrintDumpsTheirValues) {
    testsupport::TemporaryUserLibrary library;
    const DialogRun run = runDialog(library,
                                    "wait Print\n"
                                    "select Print panelMenu \"Recorder B\"\n"
                                    "step Print #502 2\n"
                                    "select Print #503 Third\n"
                                    "type Print #504 \"hello there\"\n"
                                    "select Print paper A4\n"
                                    "select Print orientation Landscape\n"
                                    "screenshot Print\n"
                                    "click Print print\n");
    ASSERT_EQ(run.status, 0);
    for (const char* expected : {"com.korvalen.nd.kqm.printsettings.TestBStepper\t2\n",
                                 "com.korvalen.nd.kqm.printsettings.TestBPopup\tThird\n",
                                 "com.korvalen.nd.kqm.printsettings.TestBText\thello there\n",
                                 "PageSize\tA4\n", "orientation-requested\t4\n"}) {
        EXPECT_NE(run.dump.find(expected), std::string::npos) << expected << run.dump;
    }
    EXPECT_NE(run.summary.find("Recorder B\tText\thello there\n"), std::string::npos)
        << run.summary;
    bool shot = false;
    for (const auto& entry : std::filesystem::directory_iterator(library.folder() + "/shots")) {
        shot = shot || entry.path().string().find("script") != std::string::npos;
    }
    EXPECT_TRUE(shot);
}

TEST(PrintDialogWindow, CancelEndsWithoutADump) {
    testsupport::TemporaryUserLibrary library;
    const DialogRun run = runDialog(library, "wait Print\nclick Print cancel\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.dump, "");
}

}  // namespace
}  // namespace platform::print
