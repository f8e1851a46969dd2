// The sharpening of the scan road over an A4 300 dpi page (gray 8-bit, RGB 8-bit, gray
// 16-bit): memory source -> convolution -> memory sink, for the double engines (the scan
// road), the fixed-point engines and the symmetric operation, beside OpenCV's cv::filter2D
// with replicated borders on the same buffer in the same run, on one thread. Reports
// Mpixel/s, the speed ratio to filter2D (above 1: faster) and the most memory the job held.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/common/bench_timedchain.h"
#include "kel/src/core/filter/public/kel_convolution.h"
#include "kel/src/core/filter/public/kel_symmetricconvolution.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;

using bench::Job;
using bench::Page;

int cv_type(const Page& p) { return CV_MAKETYPE(p.bits == 8 ? CV_8U : CV_16U, p.channels); }

Page make_page(std::uint16_t bits, std::uint16_t channels) {
    return bench::random_page(2480, 3508, bits, channels, 29);
}

// 0 gray 8-bit, 1 RGB 8-bit, 2 gray 16-bit.
const Page& page(long layout) {
    static const Page gray = make_page(8, 1);
    static const Page rgb = make_page(8, 3);
    static const Page gray16 = make_page(16, 1);
    return layout == 0 ? gray : layout == 1 ? rgb : gray16;
}

struct Kernel {
    int size;
    std::vector<double> values;
};

// 0 the 3 x 3 sharpen kernel, 1 a 5 x 5 unsharp mask, 2 a 3 x 3 box of ninths (no power-of-two
// fractions, so the general loops); all mirrored both ways.
const Kernel& kernel(long which) {
    static const Kernel sharpen{3, {-1, -1, -1, -1, 9, -1, -1, -1, -1}};
    static const Kernel unsharp{5, [] {
                                    const double g[5] = {1, 4, 6, 4, 1};
                                    std::vector<double> v(25);
                                    for (int y = 0; y < 5; ++y) {
                                        for (int x = 0; x < 5; ++x) {
                                            v[y * 5 + x] = -g[y] * g[x] / 256.0;
                                        }
                                    }
                                    v[12] += 2.0;
                                    return v;
                                }()};
    static const Kernel ninths{3, std::vector<double>(9, 1.0 / 9)};
    return which == 0 ? sharpen : which == 1 ? unsharp : ninths;
}

enum Mode { scan_road, fixed, symmetric };

bench::ChainRun run_chain(const Page& p, const Kernel& k, Mode mode,
                          std::vector<unsigned char>& out) {
    bench::TimedChain chain;
    Job& job = chain.job();
    KEL_Header header(job);
    KEL_Kernel<double> kel_kernel(job);
    kel_kernel.width = kel_kernel.height = static_cast<std::uint64_t>(k.size);
    kel_kernel.center_x = kel_kernel.center_y = static_cast<std::uint64_t>(k.size / 2);
    kel_kernel.value(k.values.data());
    KEL_Engine* last = bench::page_source(
        job, header, p, p.height, p.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
    if (last != nullptr) {
        last = mode == symmetric
                   ? KEL_SymmetricConvolution(job).engine(last, kel_kernel, false, false)
                   : KEL_Convolution(job).engine(last, kel_kernel, false, mode == fixed);
    }
    out.resize(p.samples.size());
    KEL_Engine* sink = last != nullptr ? KEL_WriteMemory(job).engine(last, out.data(), out.size(),
                                                                     nullptr, {}, nullptr)
                                       : nullptr;
    return chain.run(sink);
}

double filter2d_seconds(const Page& p, const Kernel& k, cv::Mat& to) {
    const cv::Mat in(static_cast<int>(p.height), static_cast<int>(p.width), cv_type(p),
                     const_cast<unsigned char*>(p.samples.data()));
    cv::Mat taps(k.size, k.size, CV_64F, const_cast<double*>(k.values.data()));
    return bench::wall_seconds([&] {
        cv::filter2D(in, to, -1, taps, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    });
}

// Arguments: page layout, kernel, mode.
void BM_Convolution(benchmark::State& state) {
    cv::setNumThreads(1);
    const Page& p = page(state.range(0));
    const Kernel& k = kernel(state.range(1));
    const Mode mode = static_cast<Mode>(state.range(2));
    std::vector<unsigned char> out;
    cv::Mat reference;
    const bench::BesideTotals t = bench::run_beside(
        state, [&] { return run_chain(p, k, mode, out); },
        [&] { return filter2d_seconds(p, k, reference); });
    if (!t.ok) {
        return;
    }
    const double pixels = static_cast<double>(p.width * p.height) * state.iterations();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.samples.size()));
    state.counters["Mpixel_s"] = pixels / t.ours / 1e6;
    state.counters["filter2D_Mpixel_s"] = pixels / t.reference / 1e6;
    // Above 1: faster than filter2D.
    state.counters["x_filter2D"] = t.reference / t.ours;
    state.counters["peak_bytes"] = static_cast<double>(t.peak);
}

BENCHMARK(BM_Convolution)
    ->ArgNames({"page", "kernel", "mode"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}, {scan_road, fixed, symmetric}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
