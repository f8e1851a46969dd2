// The engine actions on small pages through a real chain: the identity test, what each action
// answers for missing input, refused tables and kernels, and the debug dump that tiffinfo reads.
#include "FWKImageProcess/MRVLIPEngineAction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <numeric>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "platform/testing/ShellCommand.h"

namespace {

namespace fs = std::filesystem;
using kel::image_test::Image;
using kel::image_test::Outcome;

// Lays the channels one after another, each counting from 0. Entries above 256 would wrap in the
// byte and no longer be an identity.
std::vector<std::uint8_t> identity(std::uint16_t channels, std::uint16_t entries) {
    std::vector<std::uint8_t> t(std::size_t{channels} * entries);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i % entries);
    return t;
}

Image colourPage(std::uint64_t width, std::uint64_t height) {
    Image page;
    page.width = width;
    page.height = height;
    page.channels = 3;
    page.color = kel::KEL_ColorType::s_rgb();
    page.bytes.resize(page.row_bytes() * height);
    // The fixed seed makes the page the same in every run and call, so tests can compare output
    // bytes with a page built once.
    std::uint32_t s = 5;
    // The shift by 23 drops the low bits, which repeat after short periods in such a generator,
    // and the cast keeps the eight bits above them.
    for (auto& b : page.bytes) b = static_cast<std::uint8_t>((s = s * 1103515245u + 12345u) >> 23);
    return page;
}

// Runs one action as the only step under test: the job serves as manager, and the engine it is
// handed is the end of the chain so far.
Outcome runAction(MRVLIPEngineAction& action, const Image& page) {
    return kel::image_test::run(&page, [&](kel::image_test::Job& job, kel::KEL_Engine* previous) {
        return action.registerEngine_Manager(previous, &job);
    });
}

// A folder that lives as long as the object. Its name depends only on the process id, so two
// objects alive in one process would share it, and the first to go would delete the other's files.
class ScratchDir {
public:
    ScratchDir() : path_(fs::temp_directory_path() / ("actions-" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~ScratchDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    bool empty() const { return fs::is_empty(path_); }

private:
    fs::path path_;
};

struct LinearCase {
    const char* name;
    std::vector<std::uint8_t> data;
    std::uint16_t channels;
    std::uint16_t entries;
    bool linear;
};

TEST(EngineActionTest, IdentityTableTest) {
    std::vector<std::uint8_t> offByOne = identity(3, 256);
    // Sample 767 is the very last one compared, so the case fails if the check stops a channel or
    // an entry early.
    offByOne[2 * 256 + 255] = 254;
    // The two cases without entries differ on purpose: empty data is refused at once, while three
    // bytes with 0 entries leave nothing to compare and count as linear. In the 513 entry case the
    // zeros already fail at index 1.
    const LinearCase cases[] = {
        {"identity 3 x 256", identity(3, 256), 3, 256, true},
        {"one sample off in the last channel", offByOne, 3, 256, false},
        {"no data", {}, 1, 0, false},
        {"no channels", identity(1, 256), 0, 256, false},
        {"shorter than channels x entries", identity(1, 256), 2, 256, false},
        {"0 entries", {1, 2, 3}, 1, 0, true},
        {"513 entries never an identity", std::vector<std::uint8_t>(513 * 2), 1, 513, false},
        {"longer data, first table checked", identity(2, 256), 1, 256, true},
    };
    for (const LinearCase& c : cases) {
        EXPECT_EQ(MRVLIPEngineAction::isLinear_withChannelNumber_withEntries(c.data, c.channels,
                                                                             c.entries),
                  c.linear)
            << c.name;
    }
}

// Without a manager, the exposure, LUT and sharpness steps hand back the engine they were given,
// while the base, scaling and erasing steps answer null. Without an engine, all seven answer null.
TEST(EngineActionTest, MissingEngineOrManager) {
    struct Case {
        std::unique_ptr<MRVLIPEngineAction> action;
        bool answersEngine;
    };
    auto exposure = std::make_unique<MRVLIPEngineExposure>();
    exposure->setExposureLutTableData(identity(1, 256));
    auto lut = std::make_unique<MRVLIPEngineLUT>();
    lut->setLutTableData(std::vector<std::uint8_t>(256, 9));
    auto sharp = std::make_unique<MRVLIPEngineSharp>();
    sharp->setSharpnessTable({1.0});
    Case cases[] = {{std::make_unique<MRVLIPEngineAction>(), false},
                    {std::move(exposure), true},
                    {std::move(lut), true},
                    {std::move(sharp), true},
                    {std::make_unique<MRVLIPEngineScale>(), false},
                    {std::make_unique<MRVLIPEngineEraseFrame>(), false},
                    {std::make_unique<MRVLIPEngineEraseFrameAndLines>(), false}};
    kel::image_test::Job job;
    // Not a real engine, just a non-null address to recognise in the answer. An action that used
    // it as an engine would work on the wrong object.
    auto* marker = reinterpret_cast<kel::KEL_Engine*>(&job);
    for (Case& c : cases) {
        EXPECT_EQ(c.action->registerEngine_Manager(marker, nullptr),
                  c.answersEngine ? marker : nullptr);
        EXPECT_EQ(c.action->registerEngine_Manager(nullptr, &job), nullptr);
    }
}

TEST(EngineActionTest, IdentityBrightnessTableAddsNothing) {
    ScratchDir dir;
    MRVLIPEngineLUT lut;
    lut.setBitsPerChannel(8);
    lut.setChannelNumber(3);
    lut.setEntries(256);
    lut.setLutTableData(identity(3, 256));
    // The prefix is set so that a dump would leave a file; the empty folder then shows that the
    // identity table ends the step before any dump.
    lut.setDumpFilePathPrefix(dir.file("x"));
    const Outcome out = runAction(lut, colourPage(7, 5));
    EXPECT_TRUE(out.passed_through);
    EXPECT_TRUE(dir.empty());
}

TEST(EngineActionTest, ShortSharpnessTableIsRefusedUnread) {
    ScratchDir dir;
    MRVLIPEngineSharp sharp;
    sharp.setSharpnessFilterWidth(3);
    sharp.setSharpnessFilterHeight(3);
    sharp.setSharpnessFilterCenterX(1);
    sharp.setSharpnessFilterCenterY(1);
    sharp.setDumpFilePathPrefix(dir.file("x"));
    const Image page = colourPage(9, 4);
    // A 3 x 3 filter needs 9 values, so 8 and 10 test one too few and one too many.
    for (std::size_t count : {8u, 10u}) {
        sharp.setSharpnessTable(std::vector<double>(count, 1.0 / 9));
        // Capturing starts anew in each round because GetCapturedStdout ends it. The exact
        // comparison also shows that the refusal is reported once and nothing else is printed.
        testing::internal::CaptureStdout();
        const Outcome out = runAction(sharp, page);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "::Error: ker.value\n");
        EXPECT_TRUE(out.passed_through) << count;
        EXPECT_EQ(out.image.bytes, page.bytes);
    }
    // Checked after both rounds: a refused kernel must not leave a dump, although the prefix is
    // set.
    EXPECT_TRUE(dir.empty());
}

TEST(EngineActionTest, RefusedBrightnessTableLeavesTheChainAndRecordsTheRefusal) {
    MRVLIPEngineLUT lut;
    lut.setBitsPerChannel(8);
    lut.setChannelNumber(1);
    lut.setEntries(256);
    // One byte short of 1 channel x 256 entries. Unlike the identity case, the refusal has to show
    // up in the status of the run.
    lut.setLutTableData(std::vector<std::uint8_t>(255, 3));
    testing::internal::CaptureStdout();
    const Outcome out = runAction(lut, colourPage(4, 4));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "::Error: lut_data.value\n");
    EXPECT_EQ(out.status, 0x80800000u);
}

TEST(EngineActionTest, ExposureDumpIsATiffOfThePageSoFar) {
    ScratchDir dir;
    MRVLIPEngineExposure exposure;
    exposure.setBitsPerChannel(8);
    exposure.setChannelNumber(1);
    exposure.setEntries(256);
    std::vector<std::uint8_t> table(256);
    // An inverting table, 0 to 255 and 255 to 0, so the step cannot be taken for an identity.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(255 - i);
    exposure.setExposureLutTableData(table);
    exposure.setImageType(1);
    exposure.setDumpFilePathPrefix(dir.file("x"));
    // Two different odd sides, so swapped width and length would show in the listing.
    const Image page = colourPage(33, 17);
    const Outcome out = runAction(exposure, page);
    // These are assertions that stop the test, since looking for the file makes no sense if the
    // chain was not built.
    ASSERT_TRUE(out.built);
    ASSERT_EQ(out.image.bytes.size(), page.bytes.size());
    const std::string tiff = dir.file("x_ip_expo.tiff");
    ASSERT_TRUE(fs::exists(tiff));
    // Needs tiffinfo on the machine. Standard error is captured too, because libtiff writes its
    // warnings there and the last check searches for them.
    const auto info =
        shell_test::runCommand("tiffinfo " + tiff, shell_test::Capture::withStandardError);
    const std::string& listing = info.output;
    EXPECT_EQ(info.status, 0) << listing;
    EXPECT_NE(listing.find("Image Width: 33 Image Length: 17"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Warning"), std::string::npos) << listing;
}

TEST(EngineActionTest, ScaleWithAZeroSidePassesThePageUnscaled) {
    const Image page = colourPage(12, 9);
    // One side is zero at a time, so the step must test both and not just their sum or the first.
    for (const auto& [width, height] : {std::pair<std::uint64_t, std::uint64_t>{12, 0}, {0, 5}}) {
        MRVLIPEngineScale scale;
        scale.setOutWidth(width);
        scale.setOutHeight(height);
        const Outcome out = runAction(scale, page);
        EXPECT_TRUE(out.passed_through) << width << " x " << height;
    }
    // The counter-check with two valid sides. 12 to 6 and 9 to 5 are different ratios, so both
    // sides are taken as given and the proportions are not kept.
    MRVLIPEngineScale scale;
    scale.setOutWidth(6);
    scale.setOutHeight(5);
    const Outcome out = runAction(scale, page);
    EXPECT_EQ(out.image.width, 6u);
    EXPECT_EQ(out.image.height, 5u);
}

TEST(EngineActionTest, DumpThatCannotBeWrittenFailsTheAction) {
    MRVLIPEngineEraseFrame erase;
    erase.setMarginH(1);
    erase.setMarginV(1);
    // The folder is missing, so the file cannot be created, whatever rights the test runs with.
    erase.setDumpFilePathPrefix("/nonexistent-folder/x");
    const Outcome out = runAction(erase, colourPage(6, 6));
    // A failed dump must fail the whole step; it may not be skipped quietly while the chain goes
    // on.
    EXPECT_FALSE(out.built);
}

}  // namespace
