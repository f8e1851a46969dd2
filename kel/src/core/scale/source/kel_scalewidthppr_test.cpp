// Coverage reduction: rows of the extreme samples survive every ratio in fixed point (the
// precision test switching to double where the 24-bit reciprocal is too coarse), and the
// tables of a documented ratio.

#include <gtest/gtest.h>

#include <limits>

#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/core/scale/testing/kel_scalefakes.h"
#include "kel/src/core/scale/testing/kel_scalerowpasses.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

template <class T>
void expect_extremes_survive(T extreme) {
    // Widths start at to + 1, so each case is a true reduction. The average of a constant row is
    // that constant, which leaves any difference to the weights, the reciprocal or the rounding.
    for (unsigned long to : {2ul, 3ul, 7ul}) {
        for (std::uint64_t width = to + 1; width <= 2000; ++width) {
            const codec_test::Result got =
                row_pass(RowPass::ppr, width, 1, 1, std::vector<T>(width, extreme), to, true);
            ASSERT_EQ(from_bytes<T>(got.bytes), std::vector<T>(to, extreme))
                << sizeof(T) << " bytes, " << int{extreme} << ", " << width << " -> " << to;
        }
    }
}

TEST(ScaleWidthPPREngine, ExtremeRowsComeBackAtEveryRatioInFixedPoint) {
    expect_extremes_survive<unsigned char>(255);
    expect_extremes_survive<unsigned short>(65535);
    expect_extremes_survive<char>(-128);
    expect_extremes_survive<char>(127);
    expect_extremes_survive<short>(-32768);
    expect_extremes_survive<short>(32767);
}

// An initiated fixed-point probe over a one-row header of width samples.
template <class T>
struct Probe {
    // The header, source and sink are built from job, so job has to stay declared before them.
    Probe(std::uint64_t width, unsigned long to) : header(job), src(job, {}), dst(job, 1) {
        describe(header, width, 1, 8 * sizeof(T), 1, data_type_of<T>());
        engine = initiated<PPRProbe<T, Fixed>>(job, header, src, dst, ok, to);
    }
    // The destructor body runs before the members go, so the engine is destroyed while its job and
    // buffers still exist.
    ~Probe() { engine->destroy(); }

    Job job;
    KEL_Header header;
    RowSource src;
    testing::RecordingDstBuffer dst;
    bool ok = false;
    PPRProbe<T, Fixed>* engine = nullptr;
};

TEST(ScaleWidthPPREngine, PrecisionTestFallsBackOnlyWhereNeeded) {
    // 1 / 287.5 is about 58355.53 units of 2^-24, so the nearest whole value is off by 8 parts in
    // a million. At 65535 that is an error of about 0.52, past the rounding limit of 0.5; at 255
    // it is only 0.002.
    Probe<unsigned short> deep(575, 2);
    ASSERT_TRUE(deep.ok);
    EXPECT_TRUE(deep.engine->normalises_in_double());
    Probe<unsigned char> shallow(575, 2);
    ASSERT_TRUE(shallow.ok);
    EXPECT_FALSE(shallow.engine->normalises_in_double());
    Probe<char> near(7, 3);
    ASSERT_TRUE(near.ok);
    EXPECT_FALSE(near.engine->normalises_in_double());
}

TEST(ScaleWidthPPREngine, FiveToThreeTables) {
    Probe<unsigned char> p(5, 3);
    ASSERT_TRUE(p.ok);
    // Output boundaries fall at 0, 1.667, 3.333 and 5, hence samples 0, 1 and 3, with the end held
    // at sample 4. The middle output covers a third of sample 1, all of 2 and a third of 3;
    // 0x555555 is that third in 24 bits.
    const std::uint64_t indexes[] = {0, 1, 3, 4};
    const long pairs[][2] = {{0x1000000, 0xAAAAAB}, {0x555555, 0x555555}, {0xAAAAAB, 0x1000000}};
    for (std::uint64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.engine->index(i), indexes[i]) << i;
    }
    for (std::uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.engine->weight_pair(i).first, pairs[i][0]) << i;
        EXPECT_EQ(p.engine->weight_pair(i).last, pairs[i][1]) << i;
    }
}

}  // namespace
}  // namespace kel
