// The dialog window driven as a user would, through UI_SCRIPT, on the fixture printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/print/testing/PrintTestSupport.h"
#include "platform/spawn/ChildProcess.h"

namespace platform::print {
namespace {

// A file that cannot be opened gives an empty string, not an error, so callers see a missing file
// and an empty one alike.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What one run left behind; `dump` and `summary` are empty when the host wrote no such file.
struct DialogRun {
    int status;
    std::string dump;
    std::string summary;
};

// `environment`: further NAME=value settings of the host's environment.
DialogRun runDialog(const testsupport::TemporaryUserLibrary& library, const std::string& script,
                    std::vector<std::string> extra = {},
                    const std::vector<std::string>& environment = {}) {
    const std::string folder = library.folder();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the host starts.
    std::ofstream(folder + "/script") << script;
    std::filesystem::create_directories(folder + "/shots");
    // env takes its leading NAME=value arguments as settings and the first argument without "=" as
    // the program to run. So these two and `environment` have to come before the host's path, and
    // the host's own options after it.
    std::vector<std::string> args = {"UI_SCRIPT=" + folder + "/script",
                                     "UI_SCREENSHOT_DIR=" + folder + "/shots"};
    args.insert(args.end(), environment.begin(), environment.end());
    args.insert(args.end(), {std::getenv("MFP_PRINT_DIALOG_HOST"), "--ppd", testsupport::basicPPD(),
                             "--device-uri", "usb://KORVALEN/Tessaline", "--printer-id", "T",
                             "--dump-options", folder + "/dump", "--summary", folder + "/summary"});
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
    // Each expected text has the tab before the value and the newline after it, so the whole value
    // has to match: a stepper at 20 would not pass for 2. Landscape is dumped as its IPP number,
    // 4.
    for (const char* expected : {"com.korvalen.nd.kqm.printsettings.TestBStepper\t2\n",
                                 "com.korvalen.nd.kqm.printsettings.TestBPopup\tThird\n",
                                 "com.korvalen.nd.kqm.printsettings.TestBText\thello there\n",
                                 "PageSize\tA4\n", "orientation-requested\t4\n"}) {
        EXPECT_NE(run.dump.find(expected), std::string::npos) << expected << run.dump;
    }
    EXPECT_NE(run.summary.find("Recorder B\tText\thello there\n"), std::string::npos)
        << run.summary;
    // The library folder is new for this run, so a picture found in it was taken by this run. One
    // path containing "script", the script file's name, is enough.
    bool shot = false;
    for (const auto& entry : std::filesystem::directory_iterator(library.folder() + "/shots")) {
        shot = shot || entry.path().string().find("script") != std::string::npos;
    }
    EXPECT_TRUE(shot);
}

// The blank document written for a run without one is gone when the run ends, except when a
// preview handed it to a viewer.
TEST(PrintDialogWindow, TheBlankDocumentGoesWithTheRunUnlessAViewerHasIt) {
    struct Case {
        const char* what;
        const char* script;
        const char* opener;
        bool kept;
    };
    // Only a preview whose opener can be started keeps the document. In the third case the
    // opener's path does not exist, so the preview hands the file to nobody and the cancel after
    // it still has to remove it.
    const Case cases[] = {
        {"print", "wait Print\nclick Print print\n", "/bin/true", false},
        {"cancel", "wait Print\nclick Print cancel\n", "/bin/true", false},
        {"failed preview, then cancel",
         "wait Print\nalert OK\nclick Print preview\nclick Print cancel\n", "/no/such/opener",
         false},
        {"preview", "wait Print\nclick Print preview\n", "/bin/true", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own library with TMPDIR inside it, so a document kept by one case is
        // not counted in the next and goes with the library's folder.
        testsupport::TemporaryUserLibrary library;
        const std::string temporary = library.folder() + "/tmp";
        std::filesystem::create_directories(temporary);
        const DialogRun run =
            runDialog(library, c.script, {},
                      {"TMPDIR=" + temporary, std::string("MFP_FILE_OPENER=") + c.opener});
        EXPECT_EQ(run.status, 0);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary)) {
            if (entry.is_regular_file()) left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left.size(), c.kept ? 1u : 0u) << (left.empty() ? "" : left[0]);
    }
}

TEST(PrintDialogWindow, CancelEndsWithoutADump) {
    testsupport::TemporaryUserLibrary library;
    const DialogRun run = runDialog(library, "wait Print\nclick Print cancel\n");
    EXPECT_EQ(run.status, 0);
    // A cancelled window exits with 0 just as a printed one does, so the empty dump is what tells
    // the two apart here.
    EXPECT_EQ(run.dump, "");
}

}  // namespace
}  // namespace platform::print
