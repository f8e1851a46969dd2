// The scan-to-PC job: names, temporary page files, process order, and whole jobs against the
// device emulator on the USB double, with the output folder from the scan-button settings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Common/testing/TestPaths.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKImageProcess/MRVSIPParams.h"
#include "Logger/testing/LoggerTesting.h"
#include "Vantriel/ImageCapture/MRVTransferRows.h"
#include "Vantriel/ScanToPC/MRVScanToPCController.h"
#include "Vantriel/testing/RecordingScanToPCController.h"
#include "Vantriel/testing/ScanToPCJobFixture.h"
#include "platform/runloop/RunLoop.h"
#include "tools/device-emulator/FaultRules.h"
#include "tools/testnet/testing/OtherFileSystem.h"

using namespace scan_request_testing;
namespace fs = std::filesystem;
using Settings = MRVScanToPCController::TestSettings;

namespace {

// A job without a window: the dialog's close and the progress are recorded.
class JobController : public MRVScanToPCController {
public:
    // Gives the names, lists and flags the state a new job starts from, so a test can call single
    // methods without running a job.
    JobController() { resetJobState(); }
    bool window() override { return true; }
    void runModalForWindow() override {}
    void closeWindow() override {}
    // The job end calls this with false on the main thread. Setting closed is what lets run()
    // return.
    void btnCancel(bool fromCancelButton) override {
        closed = true;
        closedByButton = fromCancelButton;
    }
    void threadInform_Progress(double value) override {
        progress.push_back(value);
        if (onProgress) onProgress();
    }
    // closedByButton starts as true, so a test that finds it false knows that the job end really
    // made the call.
    bool closed = false, closedByButton = true;
    std::vector<double> progress;
    // On the main thread, after each progress report.
    std::function<void()> onProgress;
};

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file is there.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The clock time behind the stamp 240131093005 in the expected names. Temporary page files add its
// 250 milliseconds.
const platform::WallTime kStart = kScanToPCStart;

class ScanToPCJobTest : public ScanToPCJobFixture {
protected:
    // A controller for a scanner on a device serving `page` with `sheets` in the feeder.
    std::unique_ptr<JobController> job(const scan_to_pc_testing::Page& page, std::uint32_t sheets,
                                       ModelOptions options = {},
                                       device_emulator::EmulatorConfig config = {}) {
        useScanToPCDevice(page, sheets, options, std::move(config));
        return controllerOfScanner<JobController>();
    }
    // Runs the worker on its thread and serves the main loop until the job end was handled.
    void run(JobController& controller) {
        controller.startWorker();
        // A failed ASSERT here leaves only this helper, and the test body goes on with its own
        // checks. The 60 seconds bound a job that never reports its end.
        ASSERT_TRUE(runMainLoopUntil([&] { return controller.closed; }, std::chrono::seconds(60)));
    }
};

TEST_F(ScanToPCJobTest, FileNamesByNamingTypeAndAddingText) {
    // With type 2, "../x" has its slash replaced and gives ".._x", and the single control
    // character becomes "_", which follows the joining "_". The texts "." and ".." are dropped
    // entirely, so only the joining "_" remains, at the end for type 2 and at the front for type
    // 1.
    struct Case {
        std::uint8_t type;
        bool multiPage;
        std::string adding;
        const char* name;
    } cases[] = {
        {0, false, "scan", "img-240131093005-0001.jpg"},
        {0, true, "scan", "img-240131093005.jpg"},
        {1, false, "scan", "scan_240131093005-0001.jpg"},
        {1, true, "scan", "scan_240131093005.jpg"},
        {2, false, "scan", "240131093005_scan-0001.jpg"},
        {2, true, "scan", "240131093005_scan.jpg"},
        // Device text never leaves the output folder.
        {2, true, "../x", "240131093005_.._x.jpg"},
        {2, true, "a/b", "240131093005_a_b.jpg"},
        {2, true, std::string("\x01", 1), "240131093005__.jpg"},
        {2, true, ".", "240131093005_.jpg"},
        {1, true, "..", "_240131093005.jpg"},
    };
    JobController controller;
    controller.setOutputDirForTesting(out_.string());
    for (const Case& c : cases) {
        Settings settings;
        settings.fileNameType = c.type;
        settings.multiPage = c.multiPage;
        settings.addingString = c.adding;
        controller.setSettingsForTesting(settings);
        // No case creates a file, so the first name is free each time and the base is taken
        // without sleeping.
        ASSERT_TRUE(controller.SetupFileNameBase());
        EXPECT_EQ(controller.GetFile(1), (out_ / c.name).string()) << c.adding;
    }
}

// Only the name of page 1 is probed. The sleeper moves the test clock on by a second instead of
// waiting, so each retry produces a new stamp.
TEST_F(ScanToPCJobTest, TakenFirstNameRetakesTheBaseAfterOneSecondElevenTimes) {
    JobController controller;
    controller.setOutputDirForTesting(out_.string());
    controller.setSettingsForTesting({});
    std::vector<double> slept;
    controller.setSleeperForTesting([&](std::chrono::duration<double> time) {
        slept.push_back(time.count());
        auto now = clock_.now();
        now.seconds += 1;
        clock_.set(now);
    });
    std::ofstream(out_ / "img-240131093005-0001.jpg") << "x";
    // The stamp ending in 05 is taken, so there is one sleep and the base ends in 06.
    ASSERT_TRUE(controller.SetupFileNameBase());
    EXPECT_EQ(controller.mFileNameBase(), "240131093006");
    EXPECT_EQ(slept, std::vector<double>{1.0});

    // The first half moved the clock to second 06. Setting it back makes the eleven tries fall
    // exactly on the taken names.
    clock_.set(kStart);
    slept.clear();
    // Seconds 05 to 15 are taken, one name for each of the eleven tries. The first try does not
    // sleep, hence ten sleeps before the failure.
    for (int s = 5; s < 5 + 11; ++s) {
        char name[40];
        std::snprintf(name, sizeof name, "img-2401310930%02d-0001.jpg", s);
        std::ofstream(out_ / name) << "x";
    }
    EXPECT_FALSE(controller.SetupFileNameBase());
    EXPECT_EQ(slept.size(), 10u);
}

TEST_F(ScanToPCJobTest, JpegQualityByResolutionAndCompression) {
    // The resolution is checked before the compression: 1200 with compression 18 gives 75, not the
    // 95 that 300 and 600 get. Compressions other than 16, 17 and 18 also fall back to 75, as 200
    // with 2 shows.
    struct Case {
        std::uint16_t resolution;
        std::int32_t compression;
        std::uint32_t quality;
    } cases[] = {{200, 16, 30}, {300, 17, 75}, {300, 18, 95}, {200, 2, 75},  {400, 16, 40},
                 {600, 17, 80}, {600, 18, 95}, {400, 0, 75},  {150, 16, 75}, {1200, 18, 75}};
    JobController controller;
    for (const Case& c : cases) {
        Settings settings;
        settings.resolution = c.resolution;
        settings.compression = c.compression;
        controller.setSettingsForTesting(settings);
        EXPECT_EQ(controller.GetJPEGQuality(), c.quality) << c.resolution << " " << c.compression;
    }
}

TEST_F(ScanToPCJobTest, TemporaryPageFilesArePrivateAndNeverFollowAPlantedLink) {
    JobController controller;
    const auto first = controller.getTempFilePathForWriting();
    ASSERT_TRUE(first);
    const fs::path folder = fs::path(*first).parent_path();
    EXPECT_EQ(folder.filename(), "TemporaryItems");
    // Stamp with milliseconds, then the counter. The clock stands still in this test, so later
    // files differ from this one only in the counter.
    EXPECT_EQ(fs::path(*first).filename(), "TempFile_240131093005250_0");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(first->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Another user's link at the next name: passed over, its target untouched.
    const fs::path target = root_ / "target";
    std::ofstream(target) << "keep";
    // The next call finds _0 taken by the first file and _1 by this link. Exclusive creation fails
    // on an existing link without following it, so the call goes on to _2.
    fs::create_symlink(target, folder / "TempFile_240131093005250_1");
    const auto next = controller.getTempFilePathForWriting();
    ASSERT_TRUE(next);
    EXPECT_EQ(fs::path(*next).filename(), "TempFile_240131093005250_2");
    EXPECT_EQ(readAll(target), "keep");
}

TEST_F(ScanToPCJobTest, ProcessOrderOfThePage) {
    // The margins fit millimetres turned into pixels at 300 dpi: 10 / 25.4 * 300 is 118.1, giving
    // 118, and 3 gives 35.4, hence 35. Outer margins alone add action 4; an inner margin makes it
    // action 5 instead.
    struct Case {
        const char* name;
        bool scale;
        std::int32_t imageType;
        std::uint16_t frameH, frameV, inner;
        std::vector<std::int64_t> actions;
        std::uint32_t marginH, innerMargin;
    } cases[] = {
        // The empty "type" ends the list: the second scaling is never read.
        {"scaled, table, no margins", true, 1, 0, 0, 0, {2, 6}, 0, 0},
        {"no table for the image type", false, 2, 0, 0, 0, {}, 0, 0},
        {"outer margins", false, 1, 10, 5, 0, {6, 4}, 118, 0},
        {"inner margins", false, 1, 10, 5, 3, {6, 5}, 118, 35},
    };
    auto controller = job({}, 1);
    for (const Case& c : cases) {
        Settings settings;
        settings.frameH = c.frameH, settings.frameV = c.frameV, settings.inner = c.inner;
        controller->setSettingsForTesting(settings);
        // New parameters for each case, so margins set by one case cannot satisfy the next.
        comKorvalenNdLoomfieldScannerMRVSIPParams params;
        EXPECT_EQ(controller->processOrderActions(300, c.imageType, c.scale, params), c.actions)
            << c.name;
        // The horizontal margin is kept in a different field when an inner margin is set, so the
        // check picks the field by case.
        EXPECT_EQ(c.inner ? params.eraseFrameLinesMarginH() : params.eraseFrameMarginH(), c.marginH)
            << c.name;
        EXPECT_EQ(params.eraseFrameLinesInnerMargin(), c.innerMargin) << c.name;
    }
    // Without a scaling step the scaled page still gets it first.
    ASSERT_TRUE(bundle_.addPropertyList(
        "IP_Order_ScanToPC",
        dict({{"DevicesIPOrder",
               array({dict(
                   {{"ModelName", str(kModel)},
                    {"IPOrder",
                     array({dict({{"type", str("kIPProcessIDBrightnessContrast")}})})}})})}})));
    controller->setSettingsForTesting({});
    comKorvalenNdLoomfieldScannerMRVSIPParams params;
    // The replaced table names only the brightness step, which is action 6. Action 2, the scaling,
    // is put in front because the page is marked as scaled.
    EXPECT_EQ(controller->processOrderActions(300, 1, true, params),
              (std::vector<std::int64_t>{2, 6}));
}

}  // namespace

namespace {

// The format number decides the file type and whether the pages share a file: in these tests 1
// gives numbered jpg files, while 2, 4 and 5 give one tif, pdf or kvd file.
scan_to_pc_testing::Page pageOf(std::uint16_t fileFormat) {
    scan_to_pc_testing::Page page;
    page.fileFormat = fileFormat;
    page.resolutionH = page.resolutionV = 300;
    return page;
}

TEST_F(ScanToPCJobTest, SinglePageJpegJobWritesNumberedFilesAndOpensThemInOrder) {
    writeStore(out_);
    auto controller = job(pageOf(1), 3);
    run(*controller);
    EXPECT_EQ(controller->scanToPcErrorCode(), 0);
    const std::vector<std::string> names{"img-240131093005-0001.jpg", "img-240131093005-0002.jpg",
                                         "img-240131093005-0003.jpg"};
    EXPECT_EQ(outputNames(), names);
    ASSERT_EQ(opened_.size(), 3u);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(opened_[i], std::vector<std::string>{(out_ / names[i]).string()});
    // The scan password copied into the request is gone once the job has ended.
    const auto& request = controller->scanParam();
    // The whole buffer is checked, not just the first character, because endScanning wipes all of
    // it.
    EXPECT_TRUE(std::all_of(std::begin(request.sPassword), std::end(request.sPassword),
                            [](char c) { return c == 0; }));
    // The list is copied because it goes away with the controller, whose destruction is what
    // removes the temporary files.
    const auto temporary = controller->saveTempFileList();
    ASSERT_EQ(temporary.size(), 3u);
    controller.reset();
    for (const auto& path : temporary) EXPECT_FALSE(fs::exists(path)) << path;
}

TEST_F(ScanToPCJobTest, MultiPagePdfJobMergesThePagesIntoOneFile) {
    writeStore(out_, false);
    auto controller = job(pageOf(4), 3);
    run(*controller);
    EXPECT_EQ(controller->scanToPcErrorCode(), 0);
    EXPECT_EQ(outputNames(), std::vector<std::string>{"img-240131093005.pdf"});
    EXPECT_TRUE(opened_.empty());
    ASSERT_FALSE(controller->progress.empty());
    // mergePages reports -1 just before it merges, after the progress of the pages, so it is the
    // last value.
    EXPECT_EQ(controller->progress.back(), -1);
    const auto temporary = controller->saveTempFileList();
    // The controller is destroyed before the PDF is examined, which also shows that removing the
    // temporary files leaves the merged file alone.
    controller.reset();
    for (const auto& path : temporary) EXPECT_FALSE(fs::exists(path)) << path;
    const std::string pdf = (out_ / "img-240131093005.pdf").string();
    // qpdf checks that the file is well formed, and pdfinfo that it holds exactly three pages.
    EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' > /dev/null").c_str()), 0);
    EXPECT_EQ(std::system(("pdfinfo '" + pdf + "' | grep -q '^Pages: *3$'").c_str()), 0);
}

TEST_F(ScanToPCJobTest, AFilePlantedAtALaterPageNameIsKeptAndTheJobFails) {
    writeStore(out_);
    // The name base is chosen by probing page 1 only, so this file goes unnoticed until the second
    // page is moved into place. That move does not replace an existing file, so the job fails
    // there: page 1 stays and page 3 is never written.
    std::ofstream(out_ / "img-240131093005-0002.jpg") << "someone else's";
    auto controller = job(pageOf(1), 3);
    run(*controller);
    EXPECT_EQ(controller->scanToPcErrorCode(), 1044);
    EXPECT_EQ(readAll(out_ / "img-240131093005-0002.jpg"), "someone else's");
    EXPECT_TRUE(fs::exists(out_ / "img-240131093005-0001.jpg"));
    EXPECT_FALSE(fs::exists(out_ / "img-240131093005-0003.jpg"));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(ScanToPCJobTest, MissingOutputFolderEndsTheJobBeforeTheScan) {
    // The settings name a folder that is never created.
    writeStore(root_ / "gone");
    auto controller = job(pageOf(1), 3);
    run(*controller);
    EXPECT_EQ(controller->scanToPcErrorCode(), 1043);
    EXPECT_FALSE(controller->closedByButton);
    // All three sheets are still in the feeder, so the folder was checked before the scan began.
    EXPECT_EQ(emulator_->sheetsLeft(), 3u);
}

TEST_F(ScanToPCJobTest, CancelBeforeTheScanSkipsIt) {
    writeStore(out_);
    auto controller = job(pageOf(1), 3);
    // No worker runs yet, so the call returns at once and only leaves the cancel flag set.
    // startWorker does not lower it, and runScan then skips the scan with result 0.
    controller->requestCancelScanThread();
    run(*controller);
    EXPECT_EQ(controller->scanToPcErrorCode(), 0);
    EXPECT_TRUE(outputNames().empty());
    EXPECT_EQ(emulator_->sheetsLeft(), 3u);
}

// The second sheet's scan fails (no paper): a single-page job keeps the page it finished, a
// multi-page job leaves no file.
TEST_F(ScanToPCJobTest, AScanFailingAfterTheFirstPageKeepsOnlyFinishedSinglePageFiles) {
    struct Case {
        int settingPage;
        bool multiPage;
        std::vector<std::string> left;
    };
    const Case cases[] = {{1, false, {"img-240131093005-0001.jpg"}}, {4, true, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settingPage);
        // Both cases start at the same clock time and so use the same name base. The folder is
        // emptied so that files of the first case cannot be counted in the second.
        fs::remove_all(out_);
        fs::create_directories(out_);
        writeStore(out_, false);
        device_emulator::EmulatorConfig config;
        std::string error;
        config.faults =
            *device_emulator::parseFaultScript("Scan sense=3,0x3A,0 after=1", &error);
        auto controller = job(pageOf(c.settingPage), 3, {}, std::move(config));
        run(*controller);
        EXPECT_EQ(controller->mMultiPage(), c.multiPage);
        EXPECT_NE(controller->scanToPcErrorCode(), 0);
        // For the multi-page case this means no file at all: the pages existed only as temporary
        // files, and the failed scan returns before the merge.
        EXPECT_EQ(outputNames(), c.left);
    }
}

// Pages of many blocks, each read slowly: a cancel lands inside a page.
device_emulator::EmulatorConfig slowPages() {
    device_emulator::EmulatorConfig config;
    // Small blocks split a page into many reads, and the delay on each leaves the main thread time
    // to take up the cancel before the page is complete.
    config.blockRows = 10;
    std::string error;
    config.faults = *device_emulator::parseFaultScript("Read delay=20 times=0", &error);
    return config;
}

TEST_F(ScanToPCJobTest, CancelDuringAPageStopsTheJobAndKeepsOnlyTheFinishedPages) {
    writeStore(out_);
    auto controller = job(pageOf(1), 3, {}, slowPages());
    const fs::path first = out_ / "img-240131093005-0001.jpg";
    // The Cancel button once the second page's rows flow (the engine reads on the worker); the
    // main thread waits for the worker.
    int readsOfPageTwo = 0;
    std::atomic<bool> cancelled = false;
    emulator_->setCommandListener([&](const device_emulator::CommandRecord& command) {
        // Reads count only once the first page has its final name, so they belong to page two. The
        // comparison with 2 is true for a single read, which means the cancel is posted once.
        if (command.name != "Read" || !fs::exists(first) || ++readsOfPageTwo != 2) return;
        platform::runloop::performOnMainThread([&] {
            // Holds the main thread until the worker has lowered its busy flag. The job end is
            // posted after that and runs when this closure has returned, so run() still sees it.
            controller->requestCancelScanThread();
            cancelled = true;
        });
    });
    run(*controller);
    // The listener refers to local variables of this test and must be gone before they are.
    emulator_->setCommandListener(nullptr);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(outputNames(), std::vector<std::string>{first.filename()});
    EXPECT_EQ(emulator_->sheetsLeft(), 1u);         // the third sheet is never fed
    EXPECT_EQ(controller->scanToPcErrorCode(), 0);  // a cancel is no failure
    const auto temporary = controller->saveTempFileList();
    // One file for the finished page and one for the page that was cut off. Both must disappear
    // with the controller.
    ASSERT_EQ(temporary.size(), 2u);
    controller.reset();
    for (const auto& path : temporary) EXPECT_FALSE(fs::exists(path)) << path;
}

// The page file cannot grow past a few bytes: its page job fails when the page is written.
class FileSizeLimit {
public:
    // Writing past the limit raises SIGXFSZ, whose default action kills the process. With the
    // signal ignored the write fails with an error instead, which is what the job has to handle.
    // The limit holds for the whole process, the worker thread included.
    explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        // The handler comes back after the limit, so no write can meet the default action while
        // the small limit still holds.
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another test.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

TEST_F(ScanToPCJobTest, APageJobFailingAtThePageEndEndsTheJobWith1044) {
    writeStore(out_);
    auto controller = job(pageOf(1), 3);
    {
        // The limit ends with this block, so the checks below run under the normal one.
        FileSizeLimit limit(256);
        run(*controller);
    }
    EXPECT_EQ(controller->scanToPcErrorCode(), 1044);
    EXPECT_FALSE(controller->closedByButton);
    EXPECT_TRUE(outputNames().empty());
    EXPECT_EQ(emulator_->sheetsLeft(), 2u);  // the engine stopped after the first page
    EXPECT_TRUE(opened_.empty());
}

TEST_F(ScanToPCJobTest, RawExportKeepsTheDeviceRowsOfEachPageAndTheirTiff) {
    const fs::path raw = root_ / "raw";
    // The logger's settings lie beside the module's bundle.
    const std::string settings = bundle_.folder() + ".plist";
    ASSERT_TRUE(dict({{"RawDeviceFileExport", PlistValue::boolean(true)},
                      {"RawExportFolder", str(raw.string())}})
                    .writeFile(settings, platform::PlistFormat::Xml));
    // Makes the logger take up the settings file just written. The second reset, after the file is
    // removed, keeps the export from going on in later tests.
    resetLoggerForTesting();
    writeStore(out_, false);
    auto controller = job(pageOf(1), 2);
    run(*controller);
    fs::remove(settings);
    resetLoggerForTesting();
    EXPECT_EQ(controller->scanToPcErrorCode(), 0);
    std::vector<std::string> dumps;
    for (const auto& entry : fs::recursive_directory_iterator(raw))
        if (entry.is_regular_file()) dumps.push_back(entry.path().string());
    // Directory order is unspecified. Sorted, each .bin comes directly before its own .bin.tiff,
    // so page n has entries 2n and 2n + 1.
    std::sort(dumps.begin(), dumps.end());
    // Per page: the rows as received (1 x 0.5 inch of colour at 300 dpi, in transfer rows of
    // 320 pixels) and their TIFF.
    ASSERT_EQ(dumps.size(), 4u);
    for (int page = 0; page < 2; ++page) {
        const std::string& bin = dumps[2 * page];
        EXPECT_TRUE(bin.ends_with("_" + std::to_string(page) + "_rawScanToPC.bin")) << bin;
        // 320 x 150 x 3 is 144000 bytes: the rows are kept at the full transfer width, although
        // the image itself is only 300 pixels wide.
        EXPECT_EQ(fs::file_size(bin), 320u * 150 * 3) << bin;
        const std::string tiff = bin + ".tiff";
        EXPECT_EQ(dumps[2 * page + 1], tiff);
        EXPECT_EQ(
            std::system(("tiffinfo '" + tiff + "' 2>/dev/null | grep -q 'Length: 150$'").c_str()),
            0)
            << tiff;
    }
    EXPECT_EQ(outputNames().size(), 2u);
}

TEST_F(ScanToPCJobTest, MultiPageTiffAndKvdJobsHoldEveryPage) {
    // check is a printf format whose %s takes the output path. Each command counts the pages its
    // tool finds and succeeds only when there are three.
    struct Case {
        std::uint16_t format;
        const char* name;
        std::string check;
    } cases[] = {
        {2, "img-240131093005.tif",
         "test \"$(tiffinfo '%s' 2>/dev/null | grep -c '^TIFF Directory')\" = 3"},
        {5, "img-240131093005.kvd",
         "test \"$(/usr/bin/python3 " +
             mfp::testing::SourcePath(VANTRIEL_RESOURCES "/../../testdata/kvd/kvd_read.py") +
             " '%s' | grep -c '\"role\": \"image\"')\" = 3"},
    };
    writeStore(out_, false);
    for (const Case& c : cases) {
        auto controller = job(pageOf(c.format), 3);
        run(*controller);
        EXPECT_EQ(controller->scanToPcErrorCode(), 0) << c.name;
        const std::string path = (out_ / c.name).string();
        char command[512];
        std::snprintf(command, sizeof command, c.check.c_str(), path.c_str());
        EXPECT_EQ(std::system(command), 0) << c.name;
        // Leaves the folder empty for the next format, which starts at the same clock time.
        fs::remove(path);
    }
}

TEST_F(ScanToPCJobTest, JpegPagesHaveTheSizeAndDensityOfTheResolution) {
    writeStore(out_, false);
    auto controller = job(pageOf(1), 1);
    run(*controller);
    ASSERT_EQ(controller->scanToPcErrorCode(), 0);
    const std::string path = (out_ / "img-240131093005-0001.jpg").string();
    // A 1 x 0.5 inch page at 300 dpi.
    EXPECT_EQ(std::system(
                  ("djpeg -verbose '" + path + "' 2>&1 >/dev/null | grep -q 'density 300x300  1$'")
                      .c_str()),
              0);
    // One inch by half an inch at 300 dpi is 300 x 150. The device sends rows of 320 pixels, so
    // this width also shows that the padding was cut off.
    EXPECT_EQ(std::system(("djpeg -verbose '" + path +
                           "' 2>&1 >/dev/null | grep -q 'Start Of Frame.*width=300, height=150'")
                              .c_str()),
              0);
}

TEST_F(ScanToPCJobTest, BackSidesTurnOnlyInAFeederDuplexScan) {
    // One sheet scanned on both sides ends with its back side, so the last angle is that of the
    // back. Two turns of 180 make 360, which is reported as 0. On the flatbed duplex is forced
    // off, so there is no back side to turn.
    struct Case {
        const char* name;
        std::uint32_t sheets;
        bool modelBackSide;
        std::int32_t scanMode;
        std::uint32_t originX;  // device units: the feeder's page is centred
        std::int32_t lastAngle;
    } cases[] = {
        // Binding 2: the back side turns by 180, and again where the device turns it itself.
        {"feeder, device turns back sides", 1, true, 1, 4500, 0},
        {"feeder, model does not say so", 1, false, 1, 4500, 180},
        {"flatbed with both sides chosen", 0, true, 0, 0, 0},
    };
    writeStore(out_, false);
    for (const Case& c : cases) {
        scan_to_pc_testing::Page page = pageOf(4);
        page.both = true;
        page.binding = 2;
        ModelOptions options;
        options.backSideDirection = c.modelBackSide;
        auto controller = job(page, c.sheets, options);
        run(*controller);
        EXPECT_EQ(controller->scanToPcErrorCode(), 0) << c.name;
        EXPECT_EQ(controller->scanParam().scanMode, c.scanMode) << c.name;
        EXPECT_EQ(controller->scanParam().imageAreaOriginX, c.originX) << c.name;
        // The parameters outlive the job because resetJobState, not the job end, clears them.
        ASSERT_TRUE(controller->imageInformationForKEL()) << c.name;
        EXPECT_EQ(controller->imageInformationForKEL()->rotateAngle(), c.lastAngle) << c.name;
        // The next case uses the same stamp. A PDF left here would make SetupFileNameBase find its
        // name taken.
        for (const auto& entry : fs::directory_iterator(out_)) fs::remove(entry.path());
    }
}

// The output folder on a file system of its own (a tmpfs, as a separate home is): the pages
// written in the temporary folder still land whole under their final names, and nothing else.
TEST_F(ScanToPCJobTest, PagesLandWholeInAnOutputFolderOnAnotherFileSystem) {
    const auto other = testnet::runOnOtherFileSystem(root_ / "other");
    if (!other) return;
    // The fixture's folder itself is changed, so the settings and the listing of names both follow
    // it to the other file system.
    out_ = *other / "out";
    fs::create_directories(out_);
    // If both folders were on one file system the plain rename would succeed and the copying path
    // in moveIntoPlace would go untested.
    ASSERT_FALSE(testnet::onOneFileSystem(root_ / "tmp", out_));
    struct Case {
        std::uint16_t format;
        std::vector<std::string> names;
        const char* check;
    } cases[] = {
        {1, {"img-240131093005-0001.jpg", "img-240131093005-0002.jpg"}, "djpeg '%s' >/dev/null"},
        {4, {"img-240131093005.pdf"}, "qpdf --check '%s' >/dev/null"},
        {2,
         {"img-240131093005.tif"},
         "test \"$(tiffinfo '%s' 2>/dev/null | grep -c '^TIFF Directory')\" = 2"},
    };
    writeStore(out_, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        auto controller = job(pageOf(c.format), 2);
        run(*controller);
        EXPECT_EQ(controller->scanToPcErrorCode(), 0);
        // Listing the whole folder, not just looking for the expected files, shows that no extra
        // file came with them.
        EXPECT_EQ(outputNames(), c.names);
        for (const auto& name : c.names) {
            char command[512];
            std::snprintf(command, sizeof command, c.check, (out_ / name).c_str());
            EXPECT_EQ(std::system(command), 0) << name;
        }
        // After the copy has its final name, moveIntoPlace unlinks the temporary file itself, and
        // the controller's end removes what is left, such as the pages of a merged file.
        const auto pages = controller->saveTempFileList();
        controller.reset();
        for (const auto& path : pages) EXPECT_FALSE(fs::exists(path)) << path;
        for (const auto& name : c.names) fs::remove(out_ / name);
    }

    // A full folder: the copy fails, the job says so and leaves no part of the page behind.
    const int filler = ::open((out_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const std::vector<char> chunk(1 << 16, 'x');
    // Writes until the file system takes no more. A partly accepted chunk still counts as
    // progress, and the following write then fails and ends the loop.
    while (::write(filler, chunk.data(), chunk.size()) > 0) {
    }
    ::close(filler);
    auto controller = job(pageOf(1), 1);
    run(*controller);
    // The page is first written to the temporary folder, which lies on the other file system and
    // still has room. Only the copy beside the final name runs out of space; copyBeside then
    // unlinks its partial file and the move fails.
    EXPECT_EQ(controller->scanToPcErrorCode(), 1044);
    EXPECT_EQ(outputNames(), std::vector<std::string>{"filler"});
}

TEST(TransferRows, ARowSplitOverTwoBlocksIsCutOnlyWhenWhole) {
    // Transfer rows of 4 bytes, image rows of the first 3.
    const std::vector<std::uint8_t> first{1, 2, 3}, rest{5, 6}, more{8, 9, 10, 11, 12};
    std::vector<std::uint8_t> pending{1, 2, 3, 4, 5, 6};
    // Room for every block up front, as the scan's buffer has.
    pending.reserve(16);
    // Six bytes hold one whole row, 1 to 4. Its first three bytes are returned, the fourth is
    // dropped as padding, and 5 and 6 wait for the rest of their row.
    EXPECT_EQ(takeWholeRowsCut(pending, 4, 3), first);
    EXPECT_EQ(pending, rest);
    pending.push_back(7);
    // Three bytes are still less than a row of four, so nothing is returned and nothing is taken
    // out of the buffer.
    EXPECT_TRUE(takeWholeRowsCut(pending, 4, 3).empty());
    pending.insert(pending.end(), more.begin(), more.end());
    // The buffer now holds 5 to 12, exactly two rows. The padding bytes 8 and 12 are dropped and
    // nothing is left over.
    EXPECT_EQ(takeWholeRowsCut(pending, 4, 3), (std::vector<std::uint8_t>{5, 6, 7, 9, 10, 11}));
    EXPECT_TRUE(pending.empty());
}

}  // namespace
