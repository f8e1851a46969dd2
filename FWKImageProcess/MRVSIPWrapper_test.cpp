// The page job end to end on the global queue: identity through an empty action list, the
// bounded input queue, progress, the end of memory output, rotation files.
#include "FWKImageProcess/MRVSIPWrapper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <ostream>
#include <thread>

#include "FWKImageProcess/testing/SipTesting.h"

namespace {

using namespace sip_testing;

// Describes one page of width * height * channels bytes.
struct PageCase {
    const char* name;
    std::uint64_t width, height;
    std::uint16_t channels;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the case name instead of
// the raw bytes of the struct.
void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

class IdentityTest : public testing::TestWithParam<PageCase> {};

TEST_P(IdentityTest, RowsComeOutAsTheyWentInWithTheQueueBounded) {
    const PageCase& c = GetParam();
    auto params = pageParams(c.width, c.height, c.channels);
    const auto page = randomBytes(c.width * c.height * c.channels, 11);
    Job job(params, {});
    ASSERT_EQ(job.hasError(), 0);
    // The run starts before the first byte is sent, so the source may have to wait for input
    // instead of finding it ready.
    job.activateSIP_BackGround();

    std::atomic<bool> queueBounded{true};
    std::thread pusher([&] {
        std::mt19937 rng(5);
        std::size_t at = 0;
        while (at < page.size()) {
            // Piece sizes spread evenly over powers of two: an exponent of 10 gives 1024 to 2047
            // bytes. The cap of 7 MiB lets a single piece exceed the whole queue limit, and the
            // fixed seed repeats the same sizes.
            const std::size_t scale = std::size_t{1} << (rng() % 24);
            const std::size_t n =
                std::min<std::size_t>({scale + rng() % scale, 7u << 20, page.size() - at});
            job.sendDataInToSIP_ofSize(page.data() + at, n);
            // A piece may overshoot the limit by its own length, so the bound is the limit plus n.
            if (job.waitingForSipProcessDataSize() > Job::kInputQueueLimit + n) {
                queueBounded = false;
            }
            at += n;
        }
    });
    std::vector<std::uint8_t> out;
    double progress = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!job.isSIPProcessDone() && std::chrono::steady_clock::now() < deadline) {
        progress = std::max(progress, job.getProgressValue());
        if (auto piece = job.getDataOutFromSIP()) {
            out.insert(out.end(), piece->begin(), piece->end());
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Join before the first ASSERT: a failed one returns at once, and destroying a thread that is
    // still joinable ends the process.
    pusher.join();
    EXPECT_TRUE(queueBounded);
    EXPECT_LE(progress, 1.0);
    EXPECT_EQ(job.getProgressValue(), 1.0);
    EXPECT_EQ(job.hasError(), 0);
    // The loop stops as soon as the job reports done, with no last drain, so this also fails if
    // done is reported while output is still waiting.
    ASSERT_EQ(out.size(), page.size());
    EXPECT_TRUE(out == page);
    EXPECT_FALSE(job.getDataOutFromSIP());
    EXPECT_TRUE(job.isSIPProcessDone());
}

// Large enough that the 6 MiB queue fills.
INSTANTIATE_TEST_SUITE_P(Pages, IdentityTest,
                         testing::Values(PageCase{"Gray", 3001, 3000, 1},
                                         PageCase{"Rgb", 1777, 1500, 3},
                                         PageCase{"SmallRgb", 5, 7, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both jobs are alive together, so they need different names. The second gets only 5 of its 12
// bytes and is never started, yet its file must go too.
TEST(RotationFileTest, TwoJobsUseTwoFilesRemovedOnDisposal) {
    ScratchTmpDir tmp;
    auto params = pageParams(4, 3, 1);
    params->setRotateAngle(90);
    const auto page = randomBytes(12, 3);
    {
        Job first(params, {});
        Job second(params, {});
        first.sendDataInToSIP_ofSize(page.data(), 5);
        second.sendDataInToSIP_ofSize(page.data(), 5);
        EXPECT_EQ(first.rotateFilePath(), tmp.privateFolder() + "/rotateTmp_0.data");
        EXPECT_EQ(second.rotateFilePath(), tmp.privateFolder() + "/rotateTmp_1.data");
        EXPECT_EQ(std::filesystem::status(first.rotateFilePath()).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        first.sendDataInToSIP_ofSize(page.data() + 5, 7);
        first.activateSIP_BackGround();
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(drainOutput(first, out));
        ASSERT_EQ(out.size(), 12u);
        // Output row 0 is device column 2 read from device row 0 to row 3.
        EXPECT_EQ(out[0], page[2]);
        // Before rotation the page is 4 rows of 3 samples, so column 2 of row r is page[3 * r +
        // 2]. Rows 0 to 3 give indexes 2, 5, 8 and 11, the first output row.
        EXPECT_EQ(out[1], page[5]);
        EXPECT_EQ(out[3], page[11]);
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp.privateFolder()));
}

TEST(RotationFileTest, PlantedNameIsSkippedAndNeverFollowed) {
    ScratchTmpDir tmp;
    std::filesystem::create_directories(tmp.privateFolder());
    std::filesystem::permissions(tmp.privateFolder(), std::filesystem::perms::owner_all);
    // Nothing exists at this path, so a job that opened its file through the link would create it,
    // which the last check would notice.
    const std::string target = tmp.path() + "/victim";
    std::filesystem::create_symlink(target, tmp.privateFolder() + "/rotateTmp_0.data");
    auto params = pageParams(4, 3, 1);
    params->setRotateAngle(270);
    Job job(params, {});
    const auto page = randomBytes(12, 4);
    job.sendDataInToSIP_ofSize(page.data(), page.size());
    EXPECT_EQ(job.hasError(), 0);
    EXPECT_EQ(job.rotateFilePath(), tmp.privateFolder() + "/rotateTmp_1.data");
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
