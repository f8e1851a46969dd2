// Nearest neighbour on both axes: against OpenCV's INTER_NEAREST_EXACT, the documented row
// choices, run-length lines, line replication and the one-pass reduction.

#include "kel/src/core/scale/public/kel_scalenn.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/scale/public/kel_scaleire.h"
#include "kel/src/core/scale/public/kel_scaleshrinknn.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

// Scales one image through KEL_ScaleNN in a job of its own, so that calls share no error state.
codec_test::Result nearest(std::uint64_t w, std::uint64_t h, std::uint16_t bits, std::uint16_t ch,
                           const Bytes& input, unsigned long to_w, unsigned long to_h) {
    Job job;
    KEL_Header header(job);
    describe(header, w, h, bits, ch);
    return run_op<KEL_ScaleNN>(job, header, input, to_w, to_h);
}

// 1-bit rows as one byte per pixel (0 or 1), and back with the fill bits 0.
cv::Mat unpack_bits(const Bytes& rows, int w, int h) {
    cv::Mat m(h, w, CV_8UC1);
    const std::size_t row_bytes = (w + 7) / 8;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right
            // by 5.
            m.at<std::uint8_t>(y, x) = (rows[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return m;
}
Bytes pack_bits(const cv::Mat& m) {
    const std::size_t row_bytes = (m.cols + 7) / 8;
    Bytes rows(row_bytes * m.rows, 0);
    for (int y = 0; y < m.rows; ++y) {
        for (int x = 0; x < m.cols; ++x) {
            // Only ORs into bytes that start at zero, so the bits past the last column stay 0.
            rows[y * row_bytes + x / 8] |= m.at<std::uint8_t>(y, x) << (7 - x % 8);
        }
    }
    return rows;
}

Bytes opencv_nearest(const Bytes& input, int w, int h, std::uint16_t bits, std::uint16_t ch,
                     int to_w, int to_h) {
    cv::setNumThreads(1);
    cv::Mat out;
    if (bits == 1) {
        // The bits are resized as whole bytes. Nearest neighbour only copies pixels, so the values
        // stay 0 or 1 and can be packed again.
        cv::resize(unpack_bits(input, w, h), out, cv::Size(to_w, to_h), 0, 0,
                   cv::INTER_NEAREST_EXACT);
        return pack_bits(out);
    }
    // The matrix wraps the caller's bytes without copying them. Its constructor wants a mutable
    // pointer, hence the cast, but the resize only reads from it.
    const cv::Mat in(h, w, CV_MAKETYPE(bits == 8 ? CV_8U : CV_16U, ch),
                     const_cast<std::uint8_t*>(input.data()));
    cv::resize(in, out, cv::Size(to_w, to_h), 0, 0, cv::INTER_NEAREST_EXACT);
    // The resize allocated this matrix itself, so its rows lie end to end and one range covers
    // them all.
    return Bytes(out.data, out.data + out.total() * out.elemSize());
}

TEST(ScaleNN, MatchesOpenCVNearestExact) {
    // Sizes whose output centres fall clear of input pixel edges: at whole ratios OpenCV takes
    // the earlier pixel of a tie, these scalers the later one.
    const struct {
        int w, h, to_w, to_h;
    } sizes[] = {{97, 89, 60, 40}, {10, 10, 4, 4},  {100, 100, 48, 32}, {7, 5, 21, 15},
                 {9, 9, 4, 4},     {13, 6, 5, 18},  {6, 13, 18, 5},     {40, 30, 96, 88},
                 {1, 1, 5, 3},     {31, 17, 31, 4}, {31, 17, 8, 17}};
    const struct { std::uint16_t bits, channels; } depths[] = {{8, 3}, {16, 1}, {1, 1}};
    unsigned seed = 1;
    for (const auto& d : depths) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(::testing::Message() << d.bits << " bits, " << s.w << "x" << s.h << " -> "
                                              << s.to_w << "x" << s.to_h);
            // Rows are padded to whole bytes: 97 pixels take 13 bytes at one bit and 291 at three
            // 8-bit channels.
            const std::size_t row_bytes = (std::size_t{d.bits} * d.channels * s.w + 7) / 8;
            // At one bit the padding is random as well, while the reference has zeros there, so
            // equality also shows that the scaler clears the fill bits.
            const Bytes input = random_bytes(row_bytes * s.h, seed++);
            const auto got = nearest(s.w, s.h, d.bits, d.channels, input, s.to_w, s.to_h);
            ASSERT_EQ(got.status, KEL_SUCCESS) << got.message;
            EXPECT_EQ(got.bytes,
                      opencv_nearest(input, s.w, s.h, d.bits, d.channels, s.to_w, s.to_h));
        }
    }
}

// Output i takes the source pixel at the whole part of (i + 0.5) x from / to. For 2 -> 3 the
// centres are 0.33, 1.0 and 1.67: the middle one lies on the edge between pixels 0 and 1 and takes
// 1, which gives 0, 1, 1.
TEST(ScaleNN, CentresOnAPixelEdgeTakeTheLaterPixel) {
    const struct {
        unsigned long from, to;
        // The source row expected for each output row.
        std::vector<std::uint8_t> rows;
    } cases[] = {{3, 2, {0, 2}},
                 {2, 3, {0, 1, 1}},
                 {3, 5, {0, 0, 1, 2, 2}},
                 {10, 4, {1, 3, 6, 8}},
                 {2, 4, {0, 0, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        Bytes column(c.from);
        for (std::size_t i = 0; i < c.from; ++i) {
            // Each sample holds its own index, so the output bytes name the source rows directly.
            column[i] = static_cast<std::uint8_t>(i);
        }
        // Along the height alone, then along both axes at once (a column and its transpose).
        EXPECT_EQ(nearest(1, c.from, 8, 1, column, 1, c.to).bytes, c.rows);
        EXPECT_EQ(nearest(c.from, 1, 8, 1, column, c.to, 1).bytes, c.rows);
    }
}

TEST(ScaleShrinkNN, OneBitRowsKeepTheOddColumnsAndClearTheFillBits) {
    // 10 x 10 with every padding bit set; columns 1, 3, 5, 7, 9 of rows 1, 3, 5, 7, 9.
    Bytes input(20);
    for (int y = 0; y < 10; ++y) {
        // In odd rows the odd columns are set, in even rows the even ones: 0x55 0x7F is 01010101
        // 01 and six padding ones. Picking a wrong row or a wrong column therefore yields a 0.
        input[2 * y] = y % 2 != 0 ? 0x55 : 0xAA;
        input[2 * y + 1] = y % 2 != 0 ? 0x7F : 0xBF;
    }
    Job job;
    KEL_Header header(job);
    describe(header, 10, 10, 1, 1);
    const auto got = run_op<KEL_ScaleShrinkNN>(job, header, input, 5ul, 5ul);
    ASSERT_EQ(got.status, KEL_SUCCESS) << got.message;
    // Five ones followed by three cleared fill bits make 0xF8.
    EXPECT_EQ(got.bytes, Bytes(5, 0xF8));
}

TEST(ScaleIRE, RepeatsEveryPixelIntoABlock) {
    Job job;
    KEL_Header header(job);
    describe(header, 2, 3, 8, 1);
    // Factors, not sizes: three times across and twice down turn 2 x 3 into 6 x 6.
    const auto got = run_op<KEL_ScaleIRE>(job, header, Bytes{1, 2, 3, 4, 5, 6}, 3ul, 2ul);
    ASSERT_EQ(got.status, KEL_SUCCESS) << got.message;
    EXPECT_EQ(got.bytes, (Bytes{1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4,
                                3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 5, 5, 5, 6, 6, 6}));
    // 1-bit rows are repeated whole; the fill bits come out 0.
    Job bits;
    KEL_Header one_bit(bits);
    describe(one_bit, 3, 2, 1, 1);
    // The three pixels of 0xBF are 101 and those of 0x5F are 010; with the five fill bits cleared
    // they become 0xA0 and 0x40, each three times.
    EXPECT_EQ(run_op<KEL_ScaleIRE>(bits, one_bit, Bytes{0xBF, 0x5F}, 1ul, 3ul).bytes,
              (Bytes{0xA0, 0xA0, 0xA0, 0x40, 0x40, 0x40}));
}

}  // namespace
}  // namespace kel
