// Two-axis linear interpolation (with the one-pass bilinear reduction), pixel coverage and
// area averaging beside their reference libraries on the same pages, in the same run, every
// reference on one thread: A4 300 dpi pages in RGB and in gray, 8 bits, in fixed point.
// Linear interpolation to x 0.5 (the even-ratio reduction), 0.7 and 1.5 against libvips
// (vips_resize, linear kernel) and OpenCV's INTER_LINEAR (optimised and scalar); coverage to
// x 0.7 and 1.5 against INTER_AREA; area averaging by 2 and 3 against vips_shrink and
// INTER_AREA. peak_bytes is the chain's most held memory. The paired linear rows time ours and
// OpenCV's scalar INTER_LINEAR in the same iterations and print the ratio.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/common/bench_paired.h"
#include "bench/kel_scale/kel_scale_rowbench.h"
#include "kel/src/core/scale/public/kel_scaleiar.h"
#include "kel/src/core/scale/public/kel_scaleli.h"
#include "kel/src/core/scale/public/kel_scalepp.h"

namespace {

using namespace kel;
using bench::Page;

enum class Method { linear, coverage, area };

// Arguments: the page (0 RGB, 1 gray) and the step of the method: a ratio, or a factor.
constexpr double kLinearRatios[] = {0.5, 0.7, 1.5};
constexpr double kCoverageRatios[] = {0.7, 1.5};
constexpr unsigned long kFactors[] = {2, 3};

const Page& page_of(std::int64_t arg) {
    static const Page gray = bench::make_page(2480, bench::small_run() ? 64 : 3508, 8, 1);
    return arg == 0 ? bench::rgb_page() : gray;
}

struct Target {
    std::uint64_t width;
    std::uint64_t height;
};

Target target_of(const Page& page, Method method, std::int64_t step) {
    if (method == Method::area) {
        return {page.width / kFactors[step], page.height / kFactors[step]};
    }
    const double ratio = method == Method::linear ? kLinearRatios[step] : kCoverageRatios[step];
    return {bench::target_width(page, ratio),
            static_cast<std::uint64_t>(static_cast<double>(page.height) * ratio + 0.5)};
}

bench::RowPass pass_of(Method method, Target t, unsigned long factor) {
    return [=](KEL_Manager& job, KEL_Engine* src) -> KEL_Engine* {
        switch (method) {
            case Method::linear:
                return KEL_ScaleLI(job).engine(src, t.width, t.height, true);
            case Method::coverage:
                return KEL_ScalePP(job).engine(src, t.width, t.height, true);
            case Method::area:
                break;
        }
        return KEL_ScaleIAR(job).engine(src, factor, factor);
    };
}

template <Method M>
void BM_Ours(benchmark::State& state) {
    const Page& page = page_of(state.range(0));
    const Target t = target_of(page, M, state.range(1));
    const unsigned long factor = kFactors[M == Method::area ? state.range(1) : 0];
    bench::run_ours(state, page, t.width, t.height, pass_of(M, t, factor));
}

// Linear interpolation and OpenCV's scalar INTER_LINEAR on the same page in every iteration,
// by the thread's CPU time; ratio is ours over OpenCV's.
void BM_LinearPaired(benchmark::State& state) {
    const Page& page = page_of(state.range(0));
    const Target t = target_of(page, Method::linear, state.range(1));
    const bench::RowPass pass = pass_of(Method::linear, t, 0);
    std::vector<std::uint8_t> out(t.width * t.height * page.channels);
    cv::setNumThreads(1);
    const cv::Mat in(static_cast<int>(page.height), static_cast<int>(page.width),
                     CV_8UC(page.channels), const_cast<std::uint8_t*>(page.samples.data()));
    const cv::Size size(static_cast<int>(t.width), static_cast<int>(t.height));
    cv::Mat reference;
    bench::PairedTimes times("ours", "opencv_scalar");
    unsigned long peak = 0;
    for (auto _ : state) {
        bool ran = false;
        const double ours =
            bench::cpuSeconds([&] { ran = bench::run_chain(page, pass, out, peak); });
        if (!ran) {
            state.SkipWithError("row pass failed");
            return;
        }
        cv::setUseOptimized(false);
        const double theirs =
            bench::cpuSeconds([&] { cv::resize(in, reference, size, 0, 0, cv::INTER_LINEAR); });
        cv::setUseOptimized(true);
        times.add(state, ours, theirs);
    }
    times.report(state);
}

template <Method M, bool Optimized>
void BM_OpenCV(benchmark::State& state) {
    const Page& page = page_of(state.range(0));
    const Target t = target_of(page, M, state.range(1));
    bench::run_opencv(state, page, t.width, t.height,
                      M == Method::linear ? cv::INTER_LINEAR : cv::INTER_AREA, Optimized);
}

void BM_VipsLinear(benchmark::State& state) {
    const double ratio = kLinearRatios[state.range(1)];
    bench::run_vips(state, page_of(state.range(0)), [ratio](VipsImage* in, VipsImage** out) {
        return vips_resize(in, out, ratio, "kernel", VIPS_KERNEL_LINEAR, nullptr);
    });
}

void BM_VipsShrink(benchmark::State& state) {
    const auto factor = static_cast<double>(kFactors[state.range(1)]);
    bench::run_vips(state, page_of(state.range(0)), [factor](VipsImage* in, VipsImage** out) {
        return vips_shrink(in, out, factor, factor, nullptr);
    });
}

void linear_steps(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();
}
void two_steps(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Ours<Method::linear>)->Apply(linear_steps);
BENCHMARK(BM_VipsLinear)->Apply(linear_steps);
BENCHMARK(BM_OpenCV<Method::linear, true>)->Apply(linear_steps);
BENCHMARK(BM_OpenCV<Method::linear, false>)->Apply(linear_steps);
BENCHMARK(BM_LinearPaired)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Ours<Method::coverage>)->Apply(two_steps);
BENCHMARK(BM_OpenCV<Method::coverage, true>)->Apply(two_steps);
BENCHMARK(BM_OpenCV<Method::coverage, false>)->Apply(two_steps);
BENCHMARK(BM_Ours<Method::area>)->Apply(two_steps);
BENCHMARK(BM_VipsShrink)->Apply(two_steps);
BENCHMARK(BM_OpenCV<Method::area, true>)->Apply(two_steps);
BENCHMARK(BM_OpenCV<Method::area, false>)->Apply(two_steps);

}  // namespace
