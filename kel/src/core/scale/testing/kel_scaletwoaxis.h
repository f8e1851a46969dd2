#pragma once

// Test only: the two-axis front ends run over samples in memory, and OpenCV's resize of the
// same samples as a reference.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "kel/src/core/scale/testing/kel_scalerowpasses.h"

namespace kel::scale_test {

using Append = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>;

// width x height x channels samples of T through append; the status stays in the result.
template <class T>
codec_test::Result two_axis(std::uint64_t width, std::uint64_t height, std::uint16_t channels,
                            const std::vector<T>& samples, const Append& append) {
    Job job;
    KEL_Header header(job);
    describe(header, width, height, 8 * sizeof(T), channels, data_type_of<T>());
    return run(job, header, to_bytes(samples), append);
}

// OpenCV's resize to to_width x to_height, one channel at a time, in floats (linear) or
// doubles (area), rounded and clamped to T.
template <class T>
std::vector<T> opencv_resize(std::uint64_t width, std::uint64_t height, int channels,
                             const std::vector<T>& samples, std::uint64_t to_width,
                             std::uint64_t to_height, int interpolation) {
    const int depth = interpolation == cv::INTER_LINEAR ? CV_32FC1 : CV_64FC1;
    std::vector<T> result(to_width * to_height * channels);
    for (int c = 0; c < channels; ++c) {
        cv::Mat in(static_cast<int>(height), static_cast<int>(width), CV_64FC1);
        for (std::size_t i = 0; i < width * height; ++i) {
            in.ptr<double>()[i] = samples[i * channels + c];
        }
        in.convertTo(in, depth);
        cv::Mat out;
        cv::resize(in, out, cv::Size(static_cast<int>(to_width), static_cast<int>(to_height)), 0,
                   0, interpolation);
        out.convertTo(out, CV_64FC1);
        for (std::size_t i = 0; i < to_width * to_height; ++i) {
            const double v = std::round(out.ptr<double>()[i]);
            result[i * channels + c] = static_cast<T>(std::clamp<double>(
                v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        }
    }
    return result;
}

// The largest difference between two sample runs of one length (a length mismatch fails).
template <class T>
int largest_difference(const std::vector<T>& a, const std::vector<T>& b) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    }
    return worst;
}

}  // namespace kel::scale_test
