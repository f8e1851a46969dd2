// Ring-buffer windows against a naive clamp-or-constant reference, under random sequences of
// fills and skips.

#include "kel/src/framework/utility/public/kel_ringbuffer.h"

#include <gtest/gtest.h>

#include <random>

#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
namespace {

using pipeline_test::Job;
using pipeline_test::TestOps;

struct Shape {
    std::uint64_t width, height;
    std::uint16_t bits, channels;
    KEL_KernelAttr kernel;
};

// Window row i after a fill at current row c, pixel by pixel; constant < 0 means edge
// replication.
std::vector<unsigned char> reference_row(const std::vector<unsigned char>& image, const Shape& s,
                                         std::int64_t input_row, const unsigned char* constant) {
    // The reference is computed in whole pixels straight from the image, sharing none of the ring
    // buffer's offsets or bookkeeping.
    const std::uint64_t pb = s.bits / 8 * s.channels;
    const std::int64_t w = static_cast<std::int64_t>(s.width);
    const std::int64_t h = static_cast<std::int64_t>(s.height);
    const std::uint64_t widened = s.kernel.width - 1 + s.width;
    std::vector<unsigned char> row(widened * pb);
    for (std::uint64_t x = 0; x < widened; ++x) {
        // Signed, because columns left of the image are negative: with width 4, a kernel 3 wide
        // and centre 1, x runs from 0 to 5 and ix from -1 to 4.
        const std::int64_t ix =
            static_cast<std::int64_t>(x) - static_cast<std::int64_t>(s.kernel.center_x);
        const bool outside = ix < 0 || ix >= w || input_row < 0 || input_row >= h;
        const unsigned char* pixel = nullptr;
        // A null constant selects edge replication. Otherwise each pixel outside the image takes
        // the constant, whether it lies beside, above or below.
        if (outside && constant != nullptr) {
            pixel = constant;
        } else {
            // Clamping leaves inside positions as they are and moves outside ones to the nearest
            // edge pixel, so ix -1 reads column 0 and ix 4 of a 4-wide image reads column 3.
            const std::int64_t cx = std::clamp<std::int64_t>(ix, 0, w - 1);
            const std::int64_t cy = std::clamp<std::int64_t>(input_row, 0, h - 1);
            pixel = &image[(static_cast<std::uint64_t>(cy) * s.width + cx) * pb];
        }
        std::copy(pixel, pixel + pb, &row[x * pb]);
    }
    return row;
}

// Runs one random sequence of fills and skips over the image and compares every window.
void check_sequence(const Shape& s, std::mt19937& rng, bool constant_fill, double skip_share) {
    const std::uint64_t pb = s.bits / 8 * s.channels;
    std::vector<unsigned char> image(s.width * s.height * pb);
    for (auto& b : image) {
        b = static_cast<unsigned char>(rng());
    }
    Job job;
    TestOps ops(job);
    KEL_Header header(job);
    header.width = s.width;
    header.height = s.height;
    header.bits = s.bits;
    header.channels = s.channels;
    KEL_Engine* source = ops.source(header, &image, s.width * pb);
    ASSERT_NE(source, nullptr);
    KEL_SrcBuffer* reader = source->src_buffer();
    ASSERT_NE(reader, nullptr);

    KEL_Vector<unsigned int> values(job);
    std::vector<unsigned char> pixel;
    for (std::uint16_t c = 0; c < s.channels; ++c) {
        // The values differ per channel, so swapped channels would show, and stay within the
        // sample width: 200 to 202 for 8 bits, 0xA1B2 to 0xA1B4 for 16.
        const unsigned int v = s.bits == 8 ? 200u + c : 0xA1B2u + c;
        values.push_back(v);
        for (unsigned k = 0; k < s.bits / 8u; ++k) {
            // The low byte is pushed first, so 0xA1B2 becomes B2 A1, which matches memory on a
            // little-endian host.
            pixel.push_back(static_cast<unsigned char>(v >> (8 * k)));  // host order
        }
    }
    KEL_RingBuffer* ring = constant_fill
                               ? static_cast<KEL_RingBuffer*>(KEL_RingBufferConstantFill::create(
                                     job, reader, &header, s.kernel, values))
                               : KEL_RingBufferOutlineCopy::create(job, reader, &header, s.kernel);
    ASSERT_NE(ring, nullptr) << std::hex << job.status().ext_code();

    std::int64_t current = -1;
    std::bernoulli_distribution skip(skip_share);
    // One call per image row, fill or skip, so current is always the row the ring should stand on.
    for (std::uint64_t call = 0; call < s.height; ++call) {
        ++current;
        // The last row is always filled, so that each sequence ends by comparing a window at the
        // bottom of the image.
        const bool last = call + 1 == s.height;
        if (!last && skip(rng)) {
            ASSERT_TRUE(ring->skip());
            continue;
        }
        ASSERT_TRUE(ring->fill()) << "row " << current;
        for (std::uint64_t i = 0; i < s.kernel.height; ++i) {
            // Window row i stands for input row current - center_y + i. At current row 0 with 3
            // rows and centre 1 these are -1, 0 and 1.
            const std::int64_t input = current - static_cast<std::int64_t>(s.kernel.center_y) +
                                       static_cast<std::int64_t>(i);
            const auto expected =
                reference_row(image, s, input, constant_fill ? pixel.data() : nullptr);
            // The whole widened row is compared, margins included.
            ASSERT_EQ(0, std::memcmp(ring->rows()[i], expected.data(), expected.size()))
                << "current row " << current << ", window row " << i;
        }
    }
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
    // The ring goes first, as it was created with a pointer to the reader.
    ring->destroy();
    reader->destroy();
}

TEST(RingBuffer, WindowsMatchTheReferenceUnderFillsAndSkips) {
    const Shape shapes[] = {
        {7, 9, 8, 1, {1, 1, 0, 0}},    // nothing outside
        {4, 3, 8, 1, {3, 3, 1, 1}},    // the worked 4 x 3 case
        {11, 17, 8, 1, {3, 3, 1, 1}},  //
        {9, 13, 8, 3, {5, 3, 1, 2}},   // off-centre: more reach on the right, centre at the bottom
        {6, 20, 16, 3, {7, 7, 3, 3}},  // 6-byte pixels
        {5, 2, 8, 1, {5, 5, 4, 0}},    // image lower than the kernel
        {3, 30, 32, 1, {3, 5, 0, 4}},
    };
    // One generator with a fixed seed serves all sequences, so runs repeat. Adding or moving a
    // shape changes the images and skips of those after it.
    std::mt19937 rng(1216);
    for (const Shape& s : shapes) {
        for (bool constant : {false, true}) {
            // A share of 0 tests plain sliding; 0.8 makes runs of skips longer than a low window
            // likely, which reaches the path that passes over source rows.
            for (double share : {0.0, 0.3, 0.8}) {
                SCOPED_TRACE(::testing::Message()
                             << s.width << "x" << s.height << " bits " << s.bits << " ch "
                             << s.channels << " kernel " << s.kernel.width << "x" << s.kernel.height
                             << "@" << s.kernel.center_x << "," << s.kernel.center_y
                             << (constant ? " constant" : " outline") << " skips " << share);
                check_sequence(s, rng, constant, share);
            }
        }
    }
}

// The skip bookkeeping, with a source that counts the rows it was asked for.
TEST(RingBuffer, SkippedRowsBeyondTheWindowAreSkippedInTheSource) {
    Job job;
    TestOps ops(job);
    KEL_Header header(job);
    pipeline_test::raw_header(header, 2, 20, 1);
    std::vector<unsigned char> image(40);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<unsigned char>(i / 2);  // pixel value = row number
    }
    KEL_Engine* source = ops.source(header, &image, 2);
    KEL_SrcBuffer* reader = source->src_buffer();
    auto* ring = KEL_RingBufferOutlineCopy::create(job, reader, &header, {3, 3, 1, 1});
    ASSERT_NE(ring, nullptr);
    // The first window is image rows 0, 0 and 1, so two source rows have been read.
    ASSERT_TRUE(ring->fill());
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(ring->skip());
    }
    // Of the ten skips three stay pending and seven pass over source rows 2 to 8. This fill drops
    // row 9 and reads 10, 11 and 12, the window around current row 11.
    ASSERT_TRUE(ring->fill());
    for (int i = 0; i < 3; ++i) {
        // Index 1 is the first image pixel, after a left margin of one byte.
        EXPECT_EQ(ring->rows()[i][1], 10 + i);
    }
    // Deferred skips: synchronize brings the window to the current row without advancing.
    ASSERT_TRUE(ring->skip());
    ASSERT_TRUE(ring->synchronize());
    // The skip made row 12 current, and it now lies in the middle of the window; the next fill
    // goes on to 13.
    EXPECT_EQ(ring->rows()[1][1], 12);
    ASSERT_TRUE(ring->fill());
    EXPECT_EQ(ring->rows()[1][1], 13);
    ring->destroy();
    reader->destroy();
}

TEST(RingBuffer, RefusesBadKernelsSamplesAndConstants) {
    Job job;
    TestOps ops(job);
    std::vector<unsigned char> image(64);
    KEL_Header header(job);
    pipeline_test::raw_header(header, 4, 4, 1);
    KEL_Engine* source = ops.source(header, &image, 4);
    KEL_SrcBuffer* reader = source->src_buffer();
    struct Case {
        // A centre equal to the kernel size is the first one outside it, and a size of zero leaves
        // no valid centre.
        KEL_KernelAttr kernel;
    } kernels[] = {{{3, 3, 3, 1}}, {{3, 3, 1, 3}}, {{0, 3, 0, 1}}, {{3, 0, 1, 0}}};
    for (const Case& c : kernels) {
        EXPECT_EQ(KEL_RingBufferOutlineCopy::create(job, reader, &header, c.kernel), nullptr);
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_STREQ(job.status().message(), "KEL_RingBuffer::initiate()");
        // Cleared after each refusal so that the next check sees its own status and not an earlier
        // one.
        job.clear_status();
    }
    KEL_Header bilevel(job);
    pipeline_test::raw_header(bilevel, 4, 4, 1);
    // One-bit samples do not fill whole bytes, which gives a different error from a bad parameter.
    bilevel.bits = 1;
    EXPECT_EQ(KEL_RingBufferOutlineCopy::create(job, reader, &bilevel, {3, 3, 1, 1}), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    job.clear_status();

    KEL_Vector<unsigned int> too_big(job);
    // 256 is the smallest value that does not fit in 8 bits.
    too_big.push_back(256);
    EXPECT_EQ(KEL_RingBufferConstantFill::create(job, reader, &header, {3, 3, 1, 1}, too_big),
              nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_RingBufferConstantFill::initiate()");
    job.clear_status();
    KEL_Vector<int> wrong_type(job);
    // The value 1 fits and there is one per channel, so what is refused is the element type: int
    // goes only with signed samples.
    wrong_type.push_back(1);
    EXPECT_EQ(KEL_RingBufferConstantFill::create(job, reader, &header, {3, 3, 1, 1}, wrong_type),
              nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    job.clear_status();

    // A widened row that does not fit in 64 bits is refused, not wrapped.
    KEL_Header wide(job);
    // A quarter of the 64-bit range times 3 channels and 3 window rows is more than 64 bits can
    // hold.
    pipeline_test::raw_header(wide, UINT64_MAX / 4, 4, 3);
    EXPECT_EQ(KEL_RingBufferOutlineCopy::create(job, reader, &wide, {3, 3, 1, 1}), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    job.clear_status();
    reader->destroy();
}

}  // namespace
}  // namespace kel
