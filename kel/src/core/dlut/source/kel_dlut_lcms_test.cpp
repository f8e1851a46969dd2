// LittleCMS 2 as the oracle of the 3-input tetrahedral interpolation at 16 bits.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/dlut/public/kel_dlut.h"

namespace kel {
namespace {

using image_test::as_bytes;
using image_test::as_samples;

TEST(DLutTetrahedronLcms, RandomSixteenBitTableAgreesWithLittleCms) {
    constexpr unsigned grid = 33, outputs = 3;
    // The fixed seed gives the same table and the same pixels in each run, so a failure can be
    // repeated.
    std::mt19937 random(2026);
    std::uniform_int_distribution<unsigned> sample(0, 65535);
    std::vector<cmsUInt16Number> table(grid * grid * grid * outputs);
    for (auto& v : table) {
        v = static_cast<cmsUInt16Number>(sample(random));
    }
    std::vector<unsigned short> pixels;
    for (int i = 0; i < 3000; ++i) {
        pixels.push_back(static_cast<unsigned short>(sample(random)));
    }
    // Adds black, white and a pixel with two equal channels, whose fractions tie, to the 1000
    // random pixels.
    pixels.insert(pixels.end(), {0, 0, 0, 65535, 65535, 65535, 32768, 32768, 100});

    image_test::Image in;
    in.bits = 16;
    in.channels = 3;
    in.width = pixels.size() / 3;
    in.bytes = as_bytes(pixels);
    const std::vector<unsigned char> table_bytes = as_bytes(table);
    const image_test::Outcome out =
        image_test::run(&in, [&](image_test::Job& job, KEL_Engine* previous) {
            // The last input channel varies fastest because LittleCMS lays out its table that way;
            // both sides can then read the same samples without reordering.
            return KEL_DLutTetrahedron(job).engine(previous, 16, outputs, grid, true,
                                                   table_bytes.data(), nullptr);
        });
    ASSERT_TRUE(out.built) << out.message;
    const std::vector<unsigned short> got = as_samples<unsigned short>(out.image.bytes);

    cmsContext context = cmsCreateContext(nullptr, nullptr);
    cmsPipeline* pipeline = cmsPipelineAlloc(context, 3, outputs);
    cmsStage* clut = cmsStageAllocCLut16bit(context, grid, 3, outputs, table.data());
    ASSERT_NE(pipeline, nullptr);
    ASSERT_NE(clut, nullptr);
    ASSERT_TRUE(cmsPipelineInsertStage(pipeline, cmsAT_END, clut));
    for (std::size_t p = 0; p < in.width; ++p) {
        cmsUInt16Number expected[outputs];
        cmsPipelineEval16(&pixels[p * 3], expected, pipeline);
        for (unsigned c = 0; c < outputs; ++c) {
            // One step of 65535 is allowed because the two sides compute and round the
            // interpolation differently.
            EXPECT_LE(std::abs(int(got[p * outputs + c]) - int(expected[c])), 1)
                << "pixel " << p << " channel " << c;
        }
    }
    // The pipeline owns the inserted stage and frees it too, so clut must not be freed separately.
    cmsPipelineFree(pipeline);
    cmsDeleteContext(context);
}

}  // namespace
}  // namespace kel
