/*
 * Drives the image file provider from both ends: tests send bands in as the scanning side does,
 * then either read them back through getBytes_ofSize or start the background writer and look at
 * the saved file. The queue tests never call activateBackGround, so only the test itself takes
 * bytes out. The writer tests use a recording image type, or BMP for the spool file, and poll
 * saveImageDone with a time limit. The fixture gives each test its own folder and TMPDIR and puts
 * the process-wide settings back afterwards.
 */
#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/imageio/testing/RecordingImageWriter.h"

namespace {

using Provider = comKorvalenNdLoomfieldScannerMRVImageFileProvider;
using platform::PlistValue;
using platform::imageio::ColorSpace;
namespace rec = platform::imageio::testing;
using namespace std::chrono_literals;

// One byte per pixel makes a page of 16 * 8 = 128 bytes.
constexpr std::size_t kWidth = 16, kHeight = 8;

// Since 7 is odd, i * 7 modulo 256 differs for all 128 positions (byte 37 is 259 - 256 = 3), so a
// lost, repeated or swapped row shows up in a comparison.
std::vector<std::uint8_t> page() {
    std::vector<std::uint8_t> bytes(kWidth * kHeight);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

// Polls as the scanning side does, for at most the given time.
bool finishesWithin(Provider& writer, std::chrono::milliseconds limit) {
    // The steady clock keeps the limit right when the system time is changed during a test.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (writer.saveImageDone()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The folder name joins process id and test name, so test processes running side by side do not
// share files.
class ImageFileProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec::installRecordingWriter();
        Provider::setAppKitVersionNumber(2299);
        // The temporary folder is looked up before TMPDIR is changed below, because the lookup
        // itself follows TMPDIR.
        folder_ = std::filesystem::temp_directory_path() /
                  ("image-file-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        tmp_ = folder_ / "tmp";
        std::filesystem::create_directories(tmp_);
        const char* previous = std::getenv("TMPDIR");
        // The old value is copied, not kept as a pointer, because setenv may invalidate what
        // getenv returned.
        if (previous != nullptr) previousTmpdir_ = previous;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        // The version is static and outlives the test, so a value set by a spool test would
        // otherwise reach the next one.
        Provider::setAppKitVersionNumber(2299);
        // The next test's folder is made under the temporary folder this one found.
        if (previousTmpdir_)
            ::setenv("TMPDIR", previousTmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::filesystem::remove_all(folder_);
    }
    // Makes an 8-bit gray writer whose rows are 16 bytes without padding. The default type goes to
    // the recording writer, whose result rec::recording() returns.
    std::unique_ptr<Provider> writer(const std::string& type = rec::kRecordingType) {
        return Provider::
            initWithImageInformation_with_documentUTI_with_scannedImageMetadata_with_width_with_height_with_bitsPerComponent_with_bitsPerPixel_with_bytesPerRow_with_space(
                out(), type,
                PlistValue::dictionary({{"DPIWidth", PlistValue::integer(300)},
                                        {"DPIHeight", PlistValue::integer(300)}}),
                kWidth, kHeight, 8, 8, kWidth, ColorSpace::gray);
    }
    std::string out() const { return (folder_ / "page.out").string(); }

    std::filesystem::path folder_, tmp_;
    // Empty when TMPDIR was not set at all; TearDown then unsets it instead of leaving an empty
    // value.
    std::optional<std::string> previousTmpdir_;
};

TEST_F(ImageFileProviderTest, QueueAllowsUpToSixMebibytes) {
    auto w = writer();
    // The limit is inclusive: exactly kMaxWaitingData queued bytes still allow more, one byte over
    // does not, and reading a single byte brings the queue back to the limit.
    const std::vector<std::uint8_t> band(Provider::kMaxWaitingData, 1);
    w->sendDataInToProcess_ofSize(band.data(), band.size());
    EXPECT_TRUE(w->isAllowToAddToWaitingData());
    w->sendDataInToProcess_ofSize(band.data(), 1);
    EXPECT_FALSE(w->isAllowToAddToWaitingData());
    std::vector<std::uint8_t> sink(2);
    EXPECT_EQ(w->getBytes_ofSize(sink.data(), 1), 1u);
    EXPECT_TRUE(w->isAllowToAddToWaitingData());
}

TEST_F(ImageFileProviderTest, ReadWaitsForTheRestOfTheRequest) {
    auto w = writer();
    const std::uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    w->sendDataInToProcess_ofSize(bytes, 4);
    // Atomic because this thread reads it while the reader may be writing it; `count` and `got`
    // are looked at only after join.
    std::atomic<bool> returned{false};
    std::uint8_t got[10] = {};
    std::size_t count = 0;
    std::thread reader([&] {
        count = w->getBytes_ofSize(got, 10);
        returned = true;
    });
    // Gives the reader time to take the 4 queued bytes and wait for the other 6. A source that
    // answered with a short read would have returned by now.
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(returned);
    w->sendDataInToProcess_ofSize(bytes + 4, 6);
    reader.join();
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + 10),
              std::vector<std::uint8_t>(bytes, bytes + 10));
}

TEST_F(ImageFileProviderTest, BandsOfAnySizeComeOutInOrder) {
    auto w = writer();
    // Small bands join the one before them, large ones are their own; reads cross them. The
    // second round goes into the bands the first round emptied.
    const std::size_t sizes[] = {3, 70000, 5, 0x10000, 1, 0xFFFF, 200000, 2};
    for (int round = 0; round < 2; ++round) {
        std::vector<std::uint8_t> sent;
        for (std::size_t size : sizes) {
            for (std::size_t i = 0; i < size; ++i) {
                // The value follows the position and changes about every second byte, so misplaced
                // bytes are noticed. The round is mixed in to make every byte of the second round
                // differ from the first, which exposes old content left in a reused band.
                sent.push_back(static_cast<std::uint8_t>((sent.size() * 131) >> 8 ^ round));
            }
            w->sendDataInToProcess_ofSize(sent.data() + sent.size() - size, size);
        }
        std::vector<std::uint8_t> got(sent.size());
        for (std::size_t at = 0; at < got.size();) {
            // Each round sends 401082 bytes, read as 40 pieces of 9999 and a last one of 1122. The
            // last request is cut to what is left, since the source would wait for bytes that
            // never come.
            const std::size_t n = std::min<std::size_t>(9999, got.size() - at);
            ASSERT_EQ(w->getBytes_ofSize(got.data() + at, n), n);
            at += n;
        }
        EXPECT_EQ(got, sent) << round;
        EXPECT_TRUE(w->isAllowToAddToWaitingData());
    }
}

TEST_F(ImageFileProviderTest, WritesThePageAndKeepsTheFinishedFile) {
    auto w = writer();
    w->activateBackGround();
    const auto bytes = page();
    // The 128 bytes go in as 40, 40, 40 and 8, so band borders do not match the 16-byte rows.
    for (std::size_t at = 0; at < bytes.size(); at += 40) {
        w->sendDataInToProcess_ofSize(bytes.data() + at,
                                      std::min<std::size_t>(40, bytes.size() - at));
    }
    ASSERT_TRUE(finishesWithin(*w, 5s));
    EXPECT_FALSE(w->hasError());
    const auto recorded = rec::recording();
    EXPECT_EQ(recorded.bytes, bytes);
    EXPECT_EQ(recorded.dpiX, 300);
    // A cancel after the page is done must leave the finished file in place.
    w->requestCancel();
    EXPECT_TRUE(std::filesystem::exists(out()));
}

TEST_F(ImageFileProviderTest, CancelWhileWritingRemovesThePartialFile) {
    auto w = writer();
    w->activateBackGround();
    const auto bytes = page();
    // 48 bytes are three of the eight rows, so the writer cannot finish and is still busy when the
    // cancel comes.
    w->sendDataInToProcess_ofSize(bytes.data(), kWidth * 3);
    // The writer has written rows and waits for more.
    for (int i = 0; i < 200 && rec::recording().rows < 3; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(rec::recording().rows, 3u);
    // The checks follow without any polling: by the time requestCancel returns, the partial file
    // must be gone and the job must count as done.
    w->requestCancel();
    EXPECT_FALSE(std::filesystem::exists(out()));
    EXPECT_TRUE(w->saveImageDone());
    EXPECT_EQ(w->getBytes_ofSize(nullptr, 1), 0u);  // a cancelled source answers 0
}

TEST_F(ImageFileProviderTest, ShortPageEndsWithAnErrorAndNoFile) {
    auto w = writer();
    w->activateBackGround();
    const auto bytes = page();
    // 128 - 16 - 3 = 109 bytes, which is six whole rows and 13 bytes of the seventh. Nothing
    // announces the end, so the source has to stop waiting on its own within the 3 seconds.
    w->sendDataInToProcess_ofSize(bytes.data(), bytes.size() - kWidth - 3);
    EXPECT_TRUE(finishesWithin(*w, 3s));
    EXPECT_TRUE(w->hasError());
    w->requestCancel();
    EXPECT_FALSE(std::filesystem::exists(out()));
}

TEST_F(ImageFileProviderTest, BMPSpoolFileFromTheSystemVersion) {
    // The spool file needs both conditions: 1894.9 is just too low for BMP, and at 1895 PNG still
    // gets none. The capitals in the third type show that its case does not matter.
    Provider::setAppKitVersionNumber(1894.9);
    EXPECT_FALSE(writer("com.microsoft.bmp")->tempDataFilePath());
    Provider::setAppKitVersionNumber(1895);
    EXPECT_FALSE(writer("public.png")->tempDataFilePath());
    auto w = writer("COM.microsoft.bmp");
    ASSERT_TRUE(w->tempDataFilePath());
    // Copied so that the test can still ask for the file by name after the writer has removed it.
    const std::string spool = *w->tempDataFilePath();
    const std::filesystem::path spoolPath(spool);
    EXPECT_EQ(spoolPath.parent_path().parent_path(), tmp_);  // the private folder in TMPDIR
    EXPECT_EQ(spoolPath.extension(), ".dat");
    EXPECT_EQ(spoolPath.filename().string().rfind("fInputRawImage", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(spool.c_str(), &st), 0);
    // Only the owner may read or write the raw scan.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    w->activateBackGround();
    const auto bytes = page();
    w->sendDataInToProcess_ofSize(bytes.data(), bytes.size());
    ASSERT_TRUE(finishesWithin(*w, 5s));
    EXPECT_FALSE(w->hasError());
    EXPECT_FALSE(std::filesystem::exists(spool));
    // A BMP file carries headers besides its pixels, so it must be larger than the 128 raw bytes.
    EXPECT_GT(std::filesystem::file_size(out()), bytes.size());
}

TEST_F(ImageFileProviderTest, FailedSpoolWriteIsAnError) {
    // The body runs in a child process, because a lowered hard limit cannot be raised again
    // without privileges and would hit the later tests. The threadsafe style starts the test
    // program anew for it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Provider::setAppKitVersionNumber(1895);
    auto fillPastTheLimit = [this] {
        // By default this signal ends the process; ignored, it lets the write past the limit fail
        // with an ordinary error.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto w = writer("com.microsoft.bmp");
        const std::vector<std::uint8_t> band(4000, 9);
        w->sendDataInToProcess_ofSize(band.data(), band.size());
        // The writer thread was never started, so the failed write of 4000 bytes against a limit
        // of 1000 must by itself make the job both done and failed.
        const bool done = w->saveImageDone();
        const bool failed = w->hasError();
        // The exit code carries the result to the parent; _Exit leaves without running destructors
        // or exit handlers.
        std::_Exit(done && failed ? 0 : 1);
    };
    EXPECT_EXIT(fillPastTheLimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
