// The pipeline driver against a fake job: chain building, the action list and a chain that
// runs dry.
#include "FWKImageProcess/MRVScnImgPrcs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FWKImageProcess/testing/SipTesting.h"

namespace {

using namespace sip_testing;

// With no actions the output must equal the input byte for byte. A row is 33 x 3 = 99 bytes, not a
// multiple of four, so padding added to rows would show up as a difference.
TEST(ScnImgPrcsTest, EmptyListCopiesTheRowsAndFinishes) {
    auto params = pageParams(33, 9, 3);
    const auto page = randomBytes(33 * 9 * 3, 4);
    RowServer job(page, 33 * 3, 9);
    MRVScnImgPrcs driver(&job, &job);
    EXPECT_TRUE(driver.checkIf_SIP_ProcessFinished());  // before any run
    driver.Thread_SIP_BackGround_withImageInfo_withProcessActionList(params.get(), {});
    EXPECT_EQ(driver.hasError(), 0);
    EXPECT_TRUE(job.output == page);
    EXPECT_TRUE(driver.checkIf_SIP_ProcessFinished());
}

TEST(ScnImgPrcsTest, InputThatRunsDryFailsTheRun) {
    auto params = pageParams(33, 9, 1);
    // The parameters promise 9 rows but the job serves 5, so the sixth request is answered with
    // false.
    RowServer job(randomBytes(33 * 9, 4), 33, 5);
    MRVScnImgPrcs driver(&job, &job);
    driver.Thread_SIP_BackGround_withImageInfo_withProcessActionList(params.get(), {});
    EXPECT_EQ(driver.hasError(), -50);
    // The 5 rows that did arrive, 165 bytes, were already delivered before the run failed.
    // Receiving output is therefore no sign of success; hasError() has to be asked.
    EXPECT_EQ(job.output.size(), 5u * 33);
    // Finished means the run is over, not that it succeeded: it is true after a failure too.
    EXPECT_TRUE(driver.checkIf_SIP_ProcessFinished());
}

TEST(ScnImgPrcsTest, NilParametersFailTheRun) {
    RowServer job({}, 0, 0);
    MRVScnImgPrcs driver(&job, &job);
    driver.Thread_SIP_BackGround_withImageInfo_withProcessActionList(nullptr, {});
    EXPECT_EQ(driver.hasError(), -50);
    // Null parameters are rejected before the job is asked for its first row.
    EXPECT_EQ(job.requests, 0u);
}

TEST(ScnImgPrcsTest, ActionListKeepsOrderAndCopiesParameters) {
    RowServer job({}, 0, 0);
    MRVScnImgPrcs driver(&job, &job);
    auto params = pageParams(100, 50, 3);
    params->setOutWidth(0);  // a scale to width 0 is accepted
    // Nine weights for a 3 x 3 filter, so the table length is the square of the filter width set
    // next.
    params->setSharpnessTable({0, -1, 0, -1, 5, -1, 0, -1, 0});
    params->setSharpnessFilterWidth(3);
    params->setEraseFrameLinesInnerMargin(5);
    params->setBrigthnessContrastLutTable({0, 1});
    params->setBrigthnessContrastEntries(2);
    // Each number picks an engine type and the result keeps the order given. Type 2 appears twice
    // and must give two scale engines, at positions 0 and 4, rather than being merged into one.
    auto list = driver.createEngineActionArrayWithImageInfor_withProcessActionList(
        params.get(), {2, 0, 5, 6, 2, 4});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 6u);
    // The cast gives null for a wrong engine type, and the assertion stops the test before the
    // pointer is used.
    auto* scale = dynamic_cast<MRVLIPEngineScale*>((*list)[0].get());
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->outHeight(), 50u);
    auto* sharp = dynamic_cast<MRVLIPEngineSharp*>((*list)[1].get());
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(sharp->sharpnessTable().size(), 9u);
    EXPECT_EQ(sharp->sharpnessFilterWidth(), 3u);
    auto* lines = dynamic_cast<MRVLIPEngineEraseFrameAndLines*>((*list)[2].get());
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->innerMargin(), 5u);
    auto* lut = dynamic_cast<MRVLIPEngineLUT*>((*list)[3].get());
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->entries(), 2u);
    // The table itself says nothing about channels; the 3 comes from the page parameters.
    EXPECT_EQ(lut->channelNumber(), 3u);
    EXPECT_NE(dynamic_cast<MRVLIPEngineScale*>((*list)[4].get()), nullptr);
    EXPECT_NE(dynamic_cast<MRVLIPEngineEraseFrame*>((*list)[5].get()), nullptr);

    // An empty action list is valid and gives an empty array, while the refusals below give no
    // array at all. Callers have to tell these two apart.
    EXPECT_TRUE(
        driver.createEngineActionArrayWithImageInfor_withProcessActionList(params.get(), {})
            ->empty());
    // Type 1 needs the exposure table, which was not set above, so the whole list is refused.
    EXPECT_FALSE(
        driver.createEngineActionArrayWithImageInfor_withProcessActionList(params.get(), {1}));
    EXPECT_FALSE(
        driver.createEngineActionArrayWithImageInfor_withProcessActionList(params.get(), {-1}));
    // Null parameters are refused even though the list has no action that would read them.
    EXPECT_FALSE(driver.createEngineActionArrayWithImageInfor_withProcessActionList(nullptr, {}));
    // All refusals went to the same job, so its list holds every line by now. The match is on the
    // whole line.
    const auto has = [&](const char* text) {
        return std::find(job.errors.begin(), job.errors.end(), text) != job.errors.end();
    };
    EXPECT_TRUE(has("\n ERROR imageInfor.exposureLutTable empty"));
    EXPECT_TRUE(has("\n ERROR engine action type (-1) invalid"));
    EXPECT_TRUE(has("\n ERROR imageInfor == nil (invalid)"));
}

}  // namespace
