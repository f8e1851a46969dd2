/*
 * Compares the colour matrix with libjpeg-turbo over all 2^24 RGB triples and, separately, over
 * the same triples read as YCbCr. transform runs one matrix through the image chain, turbo_ycbcr
 * and turbo_rgb give the reference bytes in the same interleaved order, and largest_difference
 * reduces two results to one number. Fixed-point output is held within one step of both
 * libjpeg-turbo and the double engine.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kel/src/core/colormatrix/public/kel_colormatrix.h"
#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/framework/base/public/kel_colortype.h"

namespace kel {
namespace {

using image_test::Image;
using image_test::Job;
using image_test::Outcome;
using Bytes = std::vector<unsigned char>;

// The first row sums to 1 and the other two to 0, so a grey pixel r = g = b gives Y = r and chroma
// 0, which the post-offset moves to 128.
const double rgb2ycbcr[9] = {0.298992944, 0.587015974, 0.113991082,  -0.16873191, -0.331273123,
                             0.500005033, 0.500005033, -0.418698983, -0.08130605};
const double ycbcr2srgb[9] = {1, 0, 1.402, 1, -0.3441, -0.7141, 1, 1.772, 0};

// 4096 x 4096 pixels holding every 8-bit triple once.
Image all_triples() {
    Image image;
    image.width = image.height = 4096;
    image.channels = 3;
    image.color = KEL_ColorType::s_rgb();
    image.bytes.resize(std::size_t{3} << 24);
    // i = 0x010203 becomes the sample values 1, 2, 3.
    for (std::uint32_t i = 0; i < (1u << 24); ++i) {
        image.bytes[3 * i] = static_cast<unsigned char>(i >> 16);
        image.bytes[3 * i + 1] = static_cast<unsigned char>(i >> 8);
        image.bytes[3 * i + 2] = static_cast<unsigned char>(i);
    }
    return image;
}

Bytes transform(const Image& in, const double* m, const double* pre, const double* post,
                const KEL_ColorType* color, bool fixed) {
    const Outcome out = image_test::run(&in, [&](Job& job, KEL_Engine* previous) {
        KEL_Matrix<double> matrix(job, 3, 3);
        KEL_Vector<double> pre_v(job), post_v(job);
        for (std::uint32_t k = 0; k < 9; ++k) {
            matrix.set(k / 3, k % 3, m[k]);
        }
        for (int k = 0; k < 3; ++k) {
            // The vectors are filled either way, but a missing offset still reaches the operation
            // as null.
            pre_v.push_back(pre != nullptr ? pre[k] : 0);
            post_v.push_back(post != nullptr ? post[k] : 0);
        }
        return KEL_ColorMatrix(job).engine(previous, matrix, pre != nullptr ? &pre_v : nullptr,
                                           post != nullptr ? &post_v : nullptr, color, fixed);
    });
    // gtest's fatal assertions need a void function, so a failed build is recorded here and
    // whatever bytes exist are returned.
    EXPECT_TRUE(out.built) << out.message;
    return out.image.bytes;
}

// Interleaved Y, Cb, Cr from libjpeg-turbo's planes at 4:4:4.
Bytes turbo_ycbcr(const Image& rgb) {
    const int w = static_cast<int>(rgb.width), h = static_cast<int>(rgb.height);
    const std::size_t plane = std::size_t(w) * h;
    Bytes planes(plane * 3);
    tjhandle handle = tjInitCompress();
    // Pitch 0 means tightly packed rows and a padding of 1 leaves no gaps in the planes, so sample
    // i of plane c is at c * plane + i.
    EXPECT_EQ(
        tjEncodeYUV3(handle, rgb.bytes.data(), w, 0, h, TJPF_RGB, planes.data(), 1, TJSAMP_444, 0),
        0);
    tjDestroy(handle);
    Bytes interleaved(plane * 3);
    for (std::size_t i = 0; i < plane; ++i) {
        for (int c = 0; c < 3; ++c) {
            interleaved[3 * i + c] = planes[c * plane + i];
        }
    }
    return interleaved;
}

// RGB from libjpeg-turbo's decoder, given interleaved Y, Cb, Cr.
Bytes turbo_rgb(const Image& ycbcr) {
    const int w = static_cast<int>(ycbcr.width), h = static_cast<int>(ycbcr.height);
    const std::size_t plane = std::size_t(w) * h;
    Bytes planes(plane * 3);
    for (std::size_t i = 0; i < plane; ++i) {
        for (int c = 0; c < 3; ++c) {
            planes[c * plane + i] = ycbcr.bytes[3 * i + c];
        }
    }
    Bytes rgb(plane * 3);
    tjhandle handle = tjInitDecompress();
    EXPECT_EQ(tjDecodeYUV(handle, planes.data(), 1, TJSAMP_444, rgb.data(), w, 0, h, TJPF_RGB, 0),
              0);
    tjDestroy(handle);
    return rgb;
}

int largest_difference(const Bytes& a, const Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    int largest = 0;
    // A size mismatch is reported above; stopping at the shorter buffer keeps the scan in bounds.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    }
    return largest;
}

TEST(ColorMatrixTurboJpeg, EveryTripleToYCbCrAndBack) {
    const Image rgb = all_triples();
    const double chroma[3] = {0, 128, 128};
    const double centred[3] = {0, -128, -128};
    const Bytes fixed = transform(rgb, rgb2ycbcr, nullptr, chroma, KEL_ColorType::ycbcr(), true);
    const Bytes exact = transform(rgb, rgb2ycbcr, nullptr, chroma, KEL_ColorType::ycbcr(), false);
    EXPECT_LE(largest_difference(fixed, turbo_ycbcr(rgb)), 1);
    EXPECT_LE(largest_difference(fixed, exact), 1);

    // Reads all triples as YCbCr instead of reusing the forward result, so colours outside RGB are
    // covered too: Y = 255 with Cr = 255 gives 255 + 1.402 x 127 = 433.054, clipped to 255.
    Image ycbcr = rgb;
    ycbcr.color = KEL_ColorType::ycbcr();
    const Bytes back = transform(ycbcr, ycbcr2srgb, centred, nullptr, KEL_ColorType::s_rgb(), true);
    const Bytes back_exact =
        transform(ycbcr, ycbcr2srgb, centred, nullptr, KEL_ColorType::s_rgb(), false);
    EXPECT_LE(largest_difference(back, turbo_rgb(ycbcr)), 1);
    EXPECT_LE(largest_difference(back, back_exact), 1);
}

}  // namespace
}  // namespace kel
