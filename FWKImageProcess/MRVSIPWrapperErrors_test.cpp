// The page job's errors, refusals and cancel.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "FWKImageProcess/MRVSIPWrapper.h"
#include "FWKImageProcess/testing/SipTesting.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/dispatch/testing/HeldWorkers.h"
#include "platform/syslog/SystemLog.h"

namespace {

using namespace sip_testing;

// A page of 64 by 40 pixels is 2560 bytes with one channel and 7680 with three. Both lie far below
// kInputQueueLimit, so a test may push such a page whole before or without a run and not be held
// up.
constexpr std::uint64_t kWidth = 64;
constexpr std::uint64_t kHeight = 40;

TEST(JobCreationTest, RefusedParametersFailAtOnce) {
    struct Case {
        const char* name;
        void (*change)(Params&);
    } cases[] = {
        {"angle -90", [](Params& p) { p.setRotateAngle(-90); }},
        {"angle 45", [](Params& p) { p.setRotateAngle(45); }},
        {"half-byte pixels", [](Params& p) { p.setBitsPerChannel(4); }},
        {"row bytes overflow", [](Params& p) { p.setOutWidth(1ull << 62); }},
        {"page bytes overflow",
         [](Params& p) {
             // Each factor fits in 64 bits, but 2^33 times 2^31 is 2^64, which wraps to 0. An
             // unchecked product would pass for a tiny page.
             p.setInWidth(1ull << 33);
             p.setInHeight(1ull << 31);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New parameters for each case keep one bad value from leaking into the next. The change
        // comes before the job is made, because the constructor judges the parameters and the job
        // holds them as const.
        auto params = pageParams(kWidth, kHeight, 1);
        c.change(*params);
        Job job(params, {});
        EXPECT_EQ(job.hasError(), Job::kBadParameters);
        // A refused job must count as done although nothing ran, or a caller that polls for the
        // end would loop forever.
        EXPECT_TRUE(job.isSIPProcessDone());
    }
}

TEST(JobCreationTest, NilParametersIgnorePushesWithTheErrorLine) {
    ErrorLines lines;
    Job job(nullptr, {});
    EXPECT_EQ(job.hasError(), Job::kBadParameters);
    EXPECT_TRUE(lines.contains("[LMFD_FATAL] Error: param is null"));
    const std::uint8_t byte = 1;
    job.sendDataInToSIP_ofSize(&byte, 1);
    EXPECT_TRUE(lines.contains("[LMFD_ERR] \n MRVSIPWrapper has ERROR"));
    // The refused byte must not stay queued, since no run will come to take it.
    EXPECT_EQ(job.waitingForSipProcessDataSize(), 0u);
    EXPECT_TRUE(job.isSIPProcessDone());
    EXPECT_FALSE(job.getDataOutFromSIP());
}

// Runs on the caller's thread through a data source, so the failures are deterministic.
struct RunCase {
    const char* name;
    std::vector<std::int64_t> actions;
    void (*change)(Params&);
    // The two limits go to the PageSource. SIZE_MAX is out of reach for a page of 7680 bytes and
    // so switches a limit off, while 3000 strikes partway through the page.
    std::size_t refuseAfter;
    std::size_t throwAfter;
    bool imageEndEarly;
    std::int16_t error;
    const char* line;
    // False where the run must fail during its setup, before it takes a row. The test then demands
    // a progress of exactly 0.
    bool inputAsked;
};

// GoogleTest finds this overload by argument lookup when it prints a parameter. Without it a
// failure would show the struct as raw bytes.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class FailingRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(FailingRunTest, RecordsItsCodeAndLine) {
    const RunCase& c = GetParam();
    ErrorLines lines;
    auto params = pageParams(kWidth, kHeight, 3);
    // Every case gets this table, but only the one with action 1 expects it to be refused, which
    // is why that case needs no change of its own. It is set before the case's change so that a
    // change could still replace it.
    params->setExposureLutTable(std::vector<std::uint8_t>(768, 7));
    if (c.change != nullptr) c.change(*params);
    const auto page = randomBytes(kWidth * kHeight * 3, 8);
    Job job(params, c.actions);
    PageSource source(job, page, 1000);
    source.refuseAfter = c.refuseAfter;
    source.throwAfter = c.throwAfter;
    job.setDelegateInSameThread(&source);
    if (c.imageEndEarly) {
        // Half the page is 3840 bytes, or 20 rows of 192. It must be queued before the run,
        // because the run occupies this same thread and nobody could push meanwhile.
        job.sendDataInToSIP_ofSize(page.data(), page.size() / 2);
        job.informDeviceReach_STATUS_IMAGE_END();
        // Without a source the run reads the queue. It finds 20 of the 40 rows and then the image
        // end, which gives -19.
        job.setDelegateInSameThread(nullptr);
    }
    job.runSIP_InCurrentThread();
    EXPECT_EQ(job.hasError(), c.error);
    EXPECT_TRUE(job.isSIPProcessDone());
    if (c.line != nullptr) {
        EXPECT_TRUE(lines.contains(c.line)) << c.line;
    }
    if (!c.inputAsked) {
        EXPECT_EQ(job.getProgressValue(), 0.0);
    }
    // Input and output have the same size here, so a failed run that handed out 7680 bytes would
    // have passed off a broken page as complete.
    EXPECT_LT(source.output.size(), page.size());
}

// The values follow the field order of RunCase. The last argument turns each name into the end of
// a test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FailingRunTest,
    testing::Values(
        RunCase{"code3",
                {2, 3},
                nullptr,
                SIZE_MAX,
                SIZE_MAX,
                false,
                -50,
                "\n ERROR engine action type (3) invalid",
                false},
        RunCase{"code7",
                {7},
                nullptr,
                SIZE_MAX,
                SIZE_MAX,
                false,
                -50,
                "\n ERROR engine action type (7) invalid",
                false},
        RunCase{"EmptySharpnessTable",
                {2, 0},
                nullptr,
                SIZE_MAX,
                SIZE_MAX,
                false,
                -50,
                "\n ERROR imageInfor.sharpnessTable empty",
                false},
        RunCase{"RefusedExposureTable",
                {1},
                nullptr,
                SIZE_MAX,
                SIZE_MAX,
                false,
                -50,
                "\n ERROR kelEng == nil (invalid MRVLIPEngineAction)",
                false},
        RunCase{"NoOutputStorage",
                {},
                [](Params& p) {
                    // No storage opens in a folder that is not there.
                    p.setWriteImage_Path("/nonexistent-mfp-folder/never-written.tiff");
                    p.setWriteImage_FileType(7);
                },
                SIZE_MAX,
                SIZE_MAX,
                false,
                -50,
                "\n ERROR fileOutputStorage == nil (invalid KEL_OutputStorage)",
                false},
        RunCase{"SourceSaysNo", {}, nullptr, 3000, SIZE_MAX, false, -19, nullptr, true},
        RunCase{"SourceThrows",
                {},
                nullptr,
                SIZE_MAX,
                3000,
                false,
                -50,
                "Error: exception device gone",
                true},
        RunCase{"ImageEndEarly", {}, nullptr, SIZE_MAX, SIZE_MAX, true, -19, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds the run inside the log line that comes just before its closing check records -50,
// so the caller can ask while that run has not finished.
class GateAtLine final : public platform::SystemLog {
public:
    // Installs itself as the process's log, so a gate must be declared before the job. The job is
    // then destroyed first, and its destructor waits for the run that may still be writing here.
    explicit GateAtLine(std::string text) : text_(std::move(text)) {
        platform::setSystemLogForTesting(this);
    }
    ~GateAtLine() override { platform::setSystemLogForTesting(nullptr); }
    void open(std::string_view, int, int) override {}
    void setMask(int) override {}
    void close() override {}
    void send(int, std::string_view text) override {
        // Other lines pass straight through; only the chosen one stops its thread.
        if (text.find(text_) == std::string_view::npos) return;
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        // The wait gives up the mutex, so release() can get in. Once released_ is set, a later
        // line with the same text no longer stops.
        changed_.wait(lock, [&] { return released_; });
    }
    void waitUntilReached() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return reached_; });
    }
    // Must be called before the job is destroyed, as that waits for the run held in send().
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::string text_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Both flags are guarded by mutex_ and only go from false to true, so a waiter that arrives
    // late still sees the event. The two waits share one condition variable, hence the predicates
    // and notify_all.
    bool reached_ = false;
    bool released_ = false;
};

// All output out is not done while the run's closing check can still fail the page.
TEST(JobQueueTest, MemoryJobIsDoneOnlyAfterItsRunsClosingCheck) {
    GateAtLine gate("ERROR image pipeline ended before the page was complete");
    auto params = pageParams(kWidth, kHeight, 1);
    params->setBrigthnessContrastEntries(256);
    params->setBrigthnessContrastLutTable(std::vector<std::uint8_t>(255, 9));  // one short
    const auto page = randomBytes(kWidth * kHeight, 9);
    Job job(params, {6});
    job.activateSIP_BackGround();
    job.sendDataInToSIP_ofSize(page.data(), page.size());
    job.informDeviceReach_STATUS_IMAGE_END();
    // From here the run stands still with all rows produced and its error not yet recorded, so the
    // checks below do not depend on timing.
    gate.waitUntilReached();
    std::vector<std::uint8_t> out;
    while (auto piece = job.getDataOutFromSIP())
        out.insert(out.end(), piece->begin(), piece->end());
    ASSERT_EQ(out.size(), page.size());
    // The output is fully taken and no error is known yet; only the run that has not ended keeps
    // the job from being done.
    EXPECT_FALSE(job.isSIPProcessDone());
    gate.release();
    ASSERT_TRUE(drainOutput(job, out));
    EXPECT_EQ(job.hasError(), Job::kBadParameters);
}

// A run that stopped consuming (here: it failed) must not leave a waiting pusher waiting.
TEST(JobErrorTest, FailedRunReleasesAWaitingPusher) {
    ErrorLines lines;  // outlives the job, whose disposal waits for the run
    auto params = pageParams(4096, 4096, 1);
    // With action 1 this table makes the run fail before it takes any input, so the queue stays
    // full and only the failure itself can wake the pusher.
    params->setExposureLutTable({1});
    Job job(params, {1});
    const auto piece = randomBytes(1 << 20, 2);
    // Six pieces of 1 MiB make exactly 0x600000 bytes. The sixth push still finds 5 MiB queued and
    // goes through; the seventh finds the limit reached and waits.
    for (int i = 0; i < 6; ++i) job.sendDataInToSIP_ofSize(piece.data(), piece.size());
    ASSERT_EQ(job.waitingForSipProcessDataSize(), Job::kInputQueueLimit);
    std::thread starter([&] {
        // The delay lets the main thread get into its waiting push first. If the run failed
        // earlier, that push would return at once and the wake-up would go untested.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        job.activateSIP_BackGround();
    });
    job.sendDataInToSIP_ofSize(piece.data(), piece.size());  // waits until the run failed
    starter.join();
    EXPECT_EQ(job.hasError(), -50);
    EXPECT_TRUE(lines.contains("sendDataInToSIP_ofSize:"));
    // The count is unchanged: the failed run took nothing, and the piece whose push was released
    // was not added.
    EXPECT_EQ(job.waitingForSipProcessDataSize(), Job::kInputQueueLimit);
    job.sendDataInToSIP_ofSize(piece.data(), piece.size());  // returns at once
}

TEST(JobErrorTest, ShortRotationFileWriteRecordsMinus34) {
    ScratchTmpDir tmp;
    // The file size limit and the ignored signal apply to a whole process, so they are confined to
    // a child. It leaves through _exit, which skips destructors, so the scratch folder remains the
    // parent's to remove.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process. When it is ignored, a write beyond the limit fails
        // or comes up short instead, which is the case under test.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto params = pageParams(100, 100, 1);
        // A turned page goes to the rotation file as it is pushed. Its 10000 bytes exceed the
        // limit of 4096, so the push itself records the error without any run.
        params->setRotateAngle(180);
        const auto page = randomBytes(10000, 1);
        Job job(params, {});
        job.sendDataInToSIP_ofSize(page.data(), page.size());
        const bool refused = job.hasError() == Job::kRotationFileIncomplete;
        job.sendDataInToSIP_ofSize(page.data(), 10);  // refused from now on
        ::_exit(refused && job.hasError() == Job::kRotationFileIncomplete ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a child that ended by itself from one killed by a signal, whose exit status would mean
    // nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(JobErrorTest, NoPrivateFolderRecordsMinus34) {
    ScratchTmpDir tmp;
    std::filesystem::create_directories(tmp.privateFolder());
    // Set explicitly because the umask trims the mode of a newly created folder. The folder must
    // be open to all users for the job to refuse it.
    std::filesystem::permissions(tmp.privateFolder(), std::filesystem::perms::all);
    auto params = pageParams(4, 3, 1);
    params->setRotateAngle(90);
    Job job(params, {});
    const std::uint8_t byte = 0;
    job.sendDataInToSIP_ofSize(&byte, 1);
    EXPECT_EQ(job.hasError(), Job::kRotationFileIncomplete);
    EXPECT_TRUE(job.rotateFilePath().empty());
}

TEST(JobCancelTest, CancelMidRunReturnsWithTheRunStopped) {
    auto params = pageParams(kWidth, kHeight, 1);
    Job job(params, {});
    job.activateSIP_BackGround();
    // Half a page is 20 of 40 rows, so progress stops at 0.5 and the run is left wanting input
    // that will not come. The cancel has to end it from there.
    const auto page = randomBytes(kWidth * kHeight / 2, 6);
    job.sendDataInToSIP_ofSize(page.data(), page.size());
    while (job.getProgressValue() < 0.5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job.requestCancelSIP();
    // With a data source set, done is the driver's view: no run active.
    PageSource source(job, page, 1);
    job.setDelegateInSameThread(&source);
    EXPECT_TRUE(job.isSIPProcessDone());
    // A cancel is not a failure and leaves the error code at 0, yet later pushes are dropped just
    // the same.
    EXPECT_EQ(job.hasError(), 0);
    job.sendDataInToSIP_ofSize(page.data(), page.size());
    EXPECT_EQ(job.waitingForSipProcessDataSize(), 0u);
}

// The fault: the close-down slept 50 ms before it looked whether a run was busy, so every
// page's end waited that long although nothing ran.
TEST(JobCancelTest, ClosingJobsWithoutARunWaitsForNothing) {
    const auto start = std::chrono::steady_clock::now();
    // Twenty waits of 50 ms would add up to 1000 ms, twice the limit below, so even a slow machine
    // tells the two behaviours apart.
    for (int i = 0; i < 20; ++i) {
        Job job(pageParams(kWidth, kHeight, 1), {});
        job.requestCancelSIP();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

// Until its queued run has ended a file job is busy, even while the run waits for a worker.
TEST(JobQueueTest, QueuedFileJobIsNotDoneBeforeItsRunEnds) {
    // One blocker per worker leaves none free, so the job's run stays queued. The test must see
    // all of them started, or a free worker could take the run first.
    platform::dispatch::testing::HeldWorkers held(platform::dispatch::workerCount());
    ASSERT_TRUE(held.waitUntilAllStarted(std::chrono::seconds(10)));
    auto params = pageParams(kWidth, kHeight, 1);
    // No storage opens in a folder that is not there, so the run ends as soon as it starts.
    params->setWriteImage_Path("/nonexistent-mfp-folder/never-written.tiff");
    params->setWriteImage_FileType(7);
    Job job(params, {});
    job.activateSIP_BackGround();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // No run is active yet, so this answer can only come from counting the run as pending since it
    // was queued.
    EXPECT_FALSE(job.isSIPProcessDone());
    held.release();
    while (!job.isSIPProcessDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(job.hasError(), -50);
}

}  // namespace
