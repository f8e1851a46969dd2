// The scan-to-PC window offscreen with the scripted user: the alert of each result code and its
// translations, the progress bar, the sheet and the device's closing, Cancel during a scan, and
// a scan-button press through the module's factory.
#include "Vantriel/ScanToPC/MRVScanToPCWindowController.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Common/testing/TestPaths.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "Vantriel/testing/RecordingScanToPCController.h"
#include "Vantriel/testing/ScanToPCJobFixture.h"
#include "platform/bundle/BundleResources.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/testing/ScriptedUser.h"

using namespace scan_request_testing;
namespace fs = std::filesystem;
using platform::runloop::RunLoop;
using platform::ui::testing::ScriptedUser;

namespace {

constexpr const char* kImport = "Failed to import from the scanner.";
constexpr const char* kCreate = "Failed to create an image file.";
constexpr const char* kCover = "Close the cover and reload your originals.";

// The module's own string tables in a test bundle.
void addShippedTables(VantrielTestBundle& bundle) {
    // The file name doubles as the resource name, so each table keeps its en.lproj folder inside
    // the bundle: "UI" becomes en.lproj/UI.strings in both places.
    for (const char* table : {"UI", "Localizable"}) {
        const std::string name = std::string("en.lproj/") + table + ".strings";
        // A failed ASSERT returns from the enclosing function, which is why this helper returns
        // void; the caller then goes on with the failure recorded.
        ASSERT_TRUE(
            bundle.addResourceFile(name, mfp::testing::SourcePath(VANTRIEL_RESOURCES "/" + name)));
    }
    // Comes after both files are in place, so that the next lookup reads them and not tables
    // loaded earlier.
    platform::resetStringTablesForTesting();
}

struct Shown {
    std::string message, informative;
};

// A code without an alert gives two empty strings, so a row of empty texts in the table below
// means that no alert may be made. The button check here covers the alert of every code passed in.
Shown alertFor(std::int32_t code) {
    auto alert = MRVScanToPCWindowController::ShowErrorCodeMessage(code);
    if (!alert) return {};
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"OK"}) << code;
    return {alert->messageText(), alert->informativeText()};
}

TEST(ScanToPCMessages, EachResultCodeHasItsAlert) {
    VantrielTestBundle bundle;
    addShippedTables(bundle);
    // Besides the codes with a text of their own, the rows probe the edges of ranges. 1000 and
    // 1999 give the import text while 999 and 2000 give the image file text; 0xE3FFFFFF and
    // 0xE4000000 are such a pair too. 1044 lies between 1000 and 1999 but has the image file text.
    const struct {
        std::int32_t code;
        std::string message, informative;
    } rows[] = {
        {0, "", ""},
        {1039, "", ""},
        {1040, "", ""},
        {1012, "Failed to export the file.", ""},
        {1022, "The Document Feeder Cover is open.", kCover},
        {1023, "The Document Feeder Cover is open.", kCover},
        {1024, "The Document Feeder Cover is open.", kCover},
        {1027, "No original in the Document Feeder.", ""},
        {1028, "A document jam has occurred.",
         "Open the Document Feeder Cover and remove the jammed original."},
        {1042, "Scanner driver module cannot be found.", "Please install scanner driver again."},
        {1043, "The Output Destination was not found.", ""},
        {1044, kCreate, ""},
        {-2802, "The initialization has failed.", ""},
        {1029, kImport, ""},
        {1003, kImport, ""},
        {1000, kImport, ""},
        {1999, kImport, ""},
        {static_cast<std::int32_t>(0xE0000001u), kImport, ""},
        {static_cast<std::int32_t>(0xE3FFFFFFu), kImport, ""},
        {static_cast<std::int32_t>(0xE4000000u), kCreate, ""},
        {-6971, kCreate, ""},
        {2000, kCreate, ""},
        {999, kCreate, ""},
    };
    for (const auto& row : rows) {
        const Shown shown = alertFor(row.code);
        // The code is printed with a failure, since the rows share these two checks.
        EXPECT_EQ(shown.message, row.message) << row.code;
        EXPECT_EQ(shown.informative, row.informative) << row.code;
    }
}

TEST(ScanToPCMessages, TranslationsIconAndMissingTexts) {
    VantrielTestBundle bundle;
    // The bundle has no string files yet, so tables left from an earlier test must be dropped
    // before the first lookup.
    platform::resetStringTablesForTesting();
    // No tables at all: the English texts and title.
    EXPECT_EQ(alertFor(1023).message, "The Document Feeder Cover is open.");
    EXPECT_EQ(alertFor(1023).informative, kCover);

    // A table with a translation, an emptied text and without the others.
    const std::string tables = bundle.resourcesFolder() + "/en.lproj";
    fs::create_directories(tables);
    // Messages are looked up by their English text, so an entry missing here falls back on its
    // key. An entry that is present but empty counts as a removed text.
    ASSERT_TRUE(
        dict({{"The Output Destination was not found.", str("Ziel fehlt.")}, {kCreate, str("")}})
            .writeFile(tables + "/Localizable.strings", platform::PlistFormat::Xml));
    // The button title has a key of its own, OK.ButtonTitle, unlike the messages; without a table
    // it is still "OK", as alertFor has checked above.
    ASSERT_TRUE(dict({{"OK.ButtonTitle", str("Gut")}})
                    .writeFile(tables + "/UI.strings", platform::PlistFormat::Xml));
    platform::resetStringTablesForTesting();
    auto alert = MRVScanToPCWindowController::ShowErrorCodeMessage(1043);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->messageText(), "Ziel fehlt.");
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"Gut"});
    EXPECT_EQ(alert->iconPath(), "");
    // The import text is not in the table, so the English one is shown.
    EXPECT_EQ(MRVScanToPCWindowController::ShowErrorCodeMessage(1029)->messageText(), kImport);
    // The emptied translation suppresses the alert altogether: the result is null, not an alert
    // without text.
    EXPECT_FALSE(MRVScanToPCWindowController::ShowErrorCodeMessage(1044));

    // The icon only when it is an image.
    const std::string icon = bundle.resourcesFolder() + "/ScanToPC.icns";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next alert looks for the icon.
    std::ofstream(icon) << "not an image";
    EXPECT_EQ(MRVScanToPCWindowController::ShowErrorCodeMessage(1043)->iconPath(), "");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The format is given explicitly, because the .icns suffix does not name the PNG data written.
    // The same path now yields an icon, so the content decides and not the name.
    ASSERT_TRUE(image.save(QString::fromStdString(icon), "PNG"));
    EXPECT_EQ(MRVScanToPCWindowController::ShowErrorCodeMessage(1043)->iconPath(), icon);
    // Keeps this bundle's translations from reaching the tests that follow.
    platform::resetStringTablesForTesting();
}

// Calls `step` on the main loop every 10 ms until it answers true or `owner` has gone.
void everyTick(std::weak_ptr<void> owner, std::function<bool()> step) {
    // Each timer fires once and arms the next one itself. The owner is held weakly, so a pending
    // timer does not keep it alive, and it is checked before the step, which captures the test's
    // locals by reference.
    RunLoop::main().addTimer(RunLoop::Clock::now() + std::chrono::milliseconds(10),
                             platform::runloop::kDefaultMode, [owner, step] {
                                 if (owner.expired()) return;
                                 if (!step()) everyTick(owner, step);
                             });
}

scan_to_pc_testing::Page pageOf(std::uint16_t fileFormat) {
    scan_to_pc_testing::Page page;
    // The tests below use 1 for pages saved as .jpg and 4 for a single .pdf.
    page.fileFormat = fileFormat;
    page.resolutionH = page.resolutionV = 300;
    return page;
}

class ScanToPCWindowTest : public ScanToPCJobFixture {
protected:
    void SetUp() override {
        // The base makes the private home and the bundle's lists first; the string tables are then
        // added to the same bundle.
        ScanToPCJobFixture::SetUp();
        addShippedTables(bundle_);
        MRVScanToPCWindowController::installFactory();
    }
    void TearDown() override {
        // The factory is process-wide, so it is taken out before the base removes the devices and
        // folders that its controllers work with.
        MRVScanToPCController::setFactory(nullptr);
        platform::resetStringTablesForTesting();
        ScanToPCJobFixture::TearDown();
    }
    // A window whose job has no scan engine: it ends with 1003 on the first loop turn.
    static std::unique_ptr<MRVScanToPCWindowController> engineless() {
        auto controller = std::make_unique<MRVScanToPCWindowController>();
        // Pauses return at once, so the job's end does not wait on real time.
        controller->setSleeperForTesting([](auto) {});
        return controller;
    }
    // Ticks end with the test.
    void everyTick(std::function<bool()> step) { ::everyTick(ticks_, std::move(step)); }
    // A window without a widget counts as not shown, so this can be asked before loading and after
    // closing.
    static bool shown(MRVScanToPCWindowController& controller) {
        return controller.windowWidget() && controller.windowWidget()->isVisible();
    }
    // Only its lifetime matters, not the number: once the fixture releases it, pending ticks find
    // their owner gone and stop.
    std::shared_ptr<int> ticks_ = std::make_shared<int>();
};

TEST_F(ScanToPCWindowTest, LoadedWindowAndProgress) {
    auto controller = engineless();
    ASSERT_TRUE(controller->window());
    EXPECT_EQ(controller->windowWidget()->windowTitle().toStdString(), "Quillmere");
    QPushButton* cancel = controller->progressCancelButton();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text().toStdString(), "Cancel");
    EXPECT_TRUE(cancel->isEnabled());
    QProgressBar* bar = controller->progressIndicator();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->value(), 0);
    // The order of the steps matters, as each starts from the state the last one left. -0.5 is
    // sent twice: it leaves the bar indeterminate after -1, and leaves it at 300 after 0.3. -1 and
    // -0.995 both switch to indeterminate, and a value from 0 to 1 switches back, 0.3 becoming
    // 300.
    const struct {
        double sent;
        bool indeterminate;
        int value;  // thousandths, when determinate
    } steps[] = {{0.5, false, 500},  {-1, true, 0},     {-0.5, true, 0},   {0.3, false, 300},
                 {-0.5, false, 300}, {-0.995, true, 0}, {1.0, false, 1000}};
    for (const auto& step : steps) {
        controller->threadInform_Progress(step.sent);
        // Qt shows a busy bar when minimum and maximum are both 0, so a maximum of 0 stands for
        // indeterminate.
        EXPECT_EQ(bar->maximum() == 0, step.indeterminate) << step.sent;
        if (!step.indeterminate) {
            EXPECT_EQ(bar->value(), step.value) << step.sent;
        }
    }
}

TEST_F(ScanToPCWindowTest, DeviceClosedWhileTheSheetIsUpEndsItAndClosesTheWindow) {
    ScriptedUser user(false);  // the sheet is shown for real
    auto controller = engineless();
    ASSERT_TRUE(controller->window());
    // Must be armed before the modal run, which does not return until the window is done. The tick
    // waits for the sheet, posts the notice once and ends by answering true.
    everyTick([&] {
        if (!controller->hasAlertOnShow()) return false;
        platform::notification::NotificationCenter::defaultCenter().post("deviceClosed");
        return true;
    });
    controller->runModalForWindow();
    EXPECT_TRUE(controller->bDeviceClosed());
    EXPECT_FALSE(controller->hasAlertOnShow());
    EXPECT_FALSE(shown(*controller));
    // One alert in all: ending the sheet by the notice neither repeats it nor brings up another.
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_TRUE(user.shownAlerts()[0].asSheet);
    EXPECT_EQ(user.shownAlerts()[0].message, kImport);
}

TEST_F(ScanToPCWindowTest, DeviceClosedBeforeTheJobEndShowsNoAlert) {
    ScriptedUser user;
    auto controller = engineless();
    ASSERT_TRUE(controller->window());
    // Posted before the run starts, so the device is already closed when the job ends with its
    // error.
    platform::notification::NotificationCenter::defaultCenter().post("deviceClosed");
    controller->runModalForWindow();
    // The failure is still recorded; only its alert is left out.
    EXPECT_EQ(controller->scanToPcErrorCode(), 1003);
    EXPECT_TRUE(user.shownAlerts().empty());
    EXPECT_FALSE(shown(*controller));
}

TEST_F(ScanToPCWindowTest, PageErrorOfAJobEndingWellShowsTheImageFileAlert) {
    ScriptedUser user;
    user.answerNextAlertWithButton("OK");
    writeStore(out_);
    // Takes the name of the second page in advance. The fixed clock of 2024-01-31 09:30:05 gives
    // the stem img-240131093005, and the job has three sheets, so page 2 meets a file that is
    // already there.
    std::ofstream(out_ / "img-240131093005-0002.jpg") << "someone else's";
    useScanToPCDevice(pageOf(1), 3);
    auto controller = controllerOfScanner<MRVScanToPCWindowController>();
    ASSERT_TRUE(controller->window());
    controller->runModalForWindow();
    EXPECT_EQ(controller->scanToPcErrorCode(), 1044);
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_TRUE(user.shownAlerts()[0].asSheet);
    EXPECT_EQ(user.shownAlerts()[0].message, kCreate);
    EXPECT_EQ(user.unexpected(), 0u);
    EXPECT_FALSE(shown(*controller));
    // The store asks for the files to be opened, but after a page error nothing is handed to the
    // opener.
    EXPECT_TRUE(opened_.empty());
}

TEST_F(ScanToPCWindowTest, CancelDuringAScanWaitsForTheWorkerAndShowsNoAlert) {
    ScriptedUser user;
    writeStore(out_);
    // Forty sheets leave plenty to scan when the cancel comes after the first file.
    useScanToPCDevice(pageOf(1), 40);
    auto controller = controllerOfScanner<MRVScanToPCWindowController>();
    // Replaces the pause of no time set by controllerOfScanner: a pause of 1 second now takes 50
    // ms, which keeps the job running long enough to be cancelled.
    controller->setSleeperForTesting(
        [](std::chrono::duration<double> time) { std::this_thread::sleep_for(time / 20); });
    ASSERT_TRUE(controller->window());
    // Starts as true, so the check below fails if the tick never got to the cancel.
    bool busyAfterCancel = true;
    everyTick([&] {
        if (outputNames().empty()) return false;
        controller->progressCancelButton()->click();
        // click() runs the button's handler before it returns, so a job no longer busy here means
        // that the handler waited for the worker.
        busyAfterCancel = controller->mProcessIsBusy();
        return true;
    });
    controller->runModalForWindow();
    EXPECT_FALSE(busyAfterCancel);
    EXPECT_FALSE(shown(*controller));
    // Sheets left in the feeder show that the scan was cut short and did not simply finish.
    EXPECT_GT(emulator_->sheetsLeft(), 0u);
    // After the job end, handed to the main thread by the worker, only finished pages are left:
    // the page being made when Cancel came is not.
    const fs::path current = controller->currentFilePath();
    ASSERT_FALSE(current.empty());
    // The condition is never met on purpose: the loop is served for the full 200 ms, so that work
    // queued for the main thread gets its turn.
    runMainLoopUntil([] { return false; }, std::chrono::milliseconds(200));
    const auto& listed = controller->finalSaveFileList();
    std::vector<std::string> finished;
    for (const auto& path : listed) finished.push_back(fs::path(path).filename());
    // outputNames() is sorted, so this also requires the list to be in name order, which the
    // zero-padded page numbers give.
    EXPECT_EQ(outputNames(), finished);
    // The current page may have been finished just before the cancel; it is then listed and
    // rightly still there, so only an unlisted one must be gone.
    if (std::find(listed.begin(), listed.end(), current.string()) == listed.end()) {
        EXPECT_FALSE(fs::exists(current)) << current;
    }
    EXPECT_TRUE(user.shownAlerts().empty());
    // A cancel is no failure: the finished pages are opened as asked.
    std::vector<std::string> opened;
    // Each call to the opener has its own argument list. Joining them leaves the check independent
    // of how many calls were made, but not of the order of the files.
    for (const auto& call : opened_) opened.insert(opened.end(), call.begin(), call.end());
    EXPECT_EQ(opened, listed);
}

TEST_F(ScanToPCWindowTest, APressThroughTheModuleFactoryRunsAJobWithItsWindowShown) {
    ScriptedUser user;
    // The window's screenshot: into the folder given, else the test's own.
    const char* given = std::getenv("UI_SCREENSHOT_DIR");
    // An empty variable counts as not given, here and where it is set and unset.
    const fs::path shots = given && *given ? fs::path(given) : root_ / "shots";
    fs::create_directories(shots);
    if (!given || !*given) setenv("UI_SCREENSHOT_DIR", shots.c_str(), 1);
    // Pictures are counted before and after, because a given folder may hold some from earlier
    // runs.
    const auto pictures = [&] {
        std::size_t n = 0;
        for (const auto& entry : fs::directory_iterator(shots))
            n += entry.path().filename().string().find("modal") != std::string::npos;
        return n;
    };
    const std::size_t before = pictures();
    // The store is written before the press, since the job takes its output folder from there;
    // opening the file is turned off.
    writeStore(out_, false);
    ModelOptions options;
    options.supportScanToPC = true;
    useScanToPCDevice(pageOf(4), 2, options);
    emulatorUsb_->pressScanButton();
    const fs::path pdf = out_ / "img-240131093005.pdf";
    // The PDF appears before the request has run its course, so both are awaited: the file and the
    // end of the scanner's request.
    EXPECT_TRUE(
        runMainLoopUntil([&] { return fs::exists(pdf) && !scanner_->bThread_ScanToPC_ReqScan(); },
                         std::chrono::seconds(60)));
    if (!given || !*given) unsetenv("UI_SCREENSHOT_DIR");
    // The pipeline's status is that of grep, so 0 means that pdfinfo reported exactly 2 pages, one
    // for each sheet. The tool has to be installed.
    EXPECT_EQ(std::system(("pdfinfo '" + pdf.string() + "' | grep -q '^Pages: *2$'").c_str()), 0);
    EXPECT_EQ(pictures(), before + 1);
    EXPECT_TRUE(user.shownAlerts().empty());
}

}  // namespace
