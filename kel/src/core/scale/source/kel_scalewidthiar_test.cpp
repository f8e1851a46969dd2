// Integer-ratio area averaging: block means of every sample type against numpy, the blocks
// the rounding is told by, and the engine's own width check.

#include "kel/src/core/scale/public/kel_scalewidthiar.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/core/scale/public/kel_scalewidthiarengine_templ.h"
#include "kel/src/core/scale/testing/kel_scalerowpasses.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

// The names carry an explicit little-endian mark for 16-bit samples; single bytes have no byte
// order.
template <class T>
const char* numpy_type() {
    return std::is_signed_v<T> ? (sizeof(T) == 1 ? "int8" : "<i2")
                               : (sizeof(T) == 1 ? "uint8" : "<u2");
}

template <class T>
void expect_block_means(std::mt19937& rng) {
    // The list covers exact and inexact divisions, the block widths 2, 3 and 4 that have their own
    // code path, a factor beyond the row width (7 / 9) and a single block of 65536 pixels.
    const struct {
        std::uint64_t width;
        std::uint16_t channels;
        unsigned long factor;
    } cases[] = {{10, 1, 3}, {11, 1, 4}, {11, 3, 4}, {9, 4, 2},        {64, 5, 8},
                 {7, 3, 9},  {7, 1, 7},  {90, 3, 3}, {65536, 1, 65536}};
    const std::uint64_t height = 3;
    NumpyJobs numpy;
    std::vector<Bytes> outputs;
    for (const auto& c : cases) {
        const auto samples = random_samples<T>(c.width * height * c.channels, rng);
        // Repeats the width rule of engine(): the floored quotient, but at least 1.
        const std::uint64_t out_width = c.width / c.factor == 0 ? 1 : c.width / c.factor;
        numpy.add(std::string("blockmean ") + numpy_type<T>() + " " + std::to_string(c.width) +
                      " " + std::to_string(height) + " " + std::to_string(c.channels) + " " +
                      std::to_string(out_width),
                  to_bytes(samples));
        const codec_test::Result got =
            row_pass(RowPass::iar, c.width, height, c.channels, samples, c.factor, true);
        EXPECT_EQ(got.status, KEL_SUCCESS) << got.message;
        outputs.push_back(got.bytes);
    }
    // All jobs are queued first and run together, so outputs are kept and compared afterwards by
    // their index in the order of adding.
    numpy.run();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(outputs[i], numpy.output(i))
            << sizeof(T) << " bytes, " << cases[i].width << " / " << cases[i].factor;
    }
}

TEST(ScaleWidthIAR, BlockMeansMatchNumpy) {
    std::mt19937 rng(5206);
    for_each_integer_sample(
        [&rng](auto type) { expect_block_means<typename decltype(type)::type>(rng); });
}

// Halves round up: (1 + 2 + 1) / 2 = 2 and (-1 - 2 + 1) / 2 = -1. The constant negative rows tell
// floor from truncation: (-6 + 1) / 3 is -1.67, which must floor to -2, while truncation would
// give -1. In the last row the first block is (5 + 2) / 5, floored to 1.
TEST(ScaleWidthIAR, DocumentedBlocks) {
    const auto u8 = [](std::vector<unsigned char> row, unsigned long factor) {
        return from_bytes<unsigned char>(
            row_pass(RowPass::iar, row.size(), 1, 1, row, factor, true).bytes);
    };
    const auto s8 = [](std::vector<char> row, unsigned long factor) {
        return from_bytes<char>(row_pass(RowPass::iar, row.size(), 1, 1, row, factor, true).bytes);
    };
    EXPECT_EQ(u8({1, 2}, 2), std::vector<unsigned char>{2});
    EXPECT_EQ(u8({1, 2, 2}, 3), std::vector<unsigned char>{2});
    EXPECT_EQ(u8({255, 255, 255, 254}, 4), std::vector<unsigned char>{255});
    EXPECT_EQ(s8({-1, -2}, 2), std::vector<char>{-1});
    EXPECT_EQ(s8({-2, -2, -2}, 3), std::vector<char>{-2});
    EXPECT_EQ(s8({-2, -2, -2, -2}, 4), std::vector<char>{-2});
    // Block width 11 / 2 = 5: the last pixel is not used.
    EXPECT_EQ(u8({0, 0, 0, 0, 5, 10, 10, 10, 10, 10, 255}, 4), (std::vector<unsigned char>{1, 10}));
}

// The engine is started directly because the factory derives a width no larger than that of a
// non-empty source. Here 4 / 5 would give a block of zero pixels.
TEST(ScaleWidthIAREngine, RefusesAnOutputWiderThanTheSource) {
    Job job;
    KEL_Header header(job);
    describe(header, 4, 1, 8, 1);
    RowSource src(job, {});
    testing::RecordingDstBuffer dst(job, 1);
    // Starts as true so that the expectation below proves the value was set by the failed start.
    bool ok = true;
    auto* engine = initiated<KEL_ScaleWidthIAREngine<unsigned char, unsigned long>>(
        job, header, src, dst, ok, 5ul);
    EXPECT_FALSE(ok);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_ScaleWidthIAREngine::initiate()");
    EXPECT_STREQ(job.status().file_name(), "kel_scalewidthiarengine_templ.cpp");
    engine->destroy();
}

}  // namespace
}  // namespace kel
