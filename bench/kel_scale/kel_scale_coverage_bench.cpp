// Linear interpolation, pixel coverage and area averaging of rows beside their reference
// libraries on the same pages, in the same run, the height unchanged and every reference on
// one thread: an A4 300 dpi RGB page in fixed point and a 600 dpi 16-bit gray page in double,
// to widths x 0.5, 0.7 and 1.5, and area averaging by 2, 3 and 4. Linear interpolation against
// libvips (vips_reduceh, vips_resize to enlarge, linear kernel) and OpenCV's INTER_LINEAR
// (optimised and scalar); coverage against INTER_AREA (optimised and scalar); area averaging
// against vips_shrinkh and INTER_AREA. The chains' peak memory must not grow with the page.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/kel_scale/kel_scale_rowbench.h"
#include "kel/src/core/scale/public/kel_scalewidthiar.h"
#include "kel/src/core/scale/public/kel_scalewidthli.h"
#include "kel/src/core/scale/public/kel_scalewidthpp.h"

namespace {

using namespace kel;
using bench::Page;

constexpr double kRatios[] = {0.5, 0.7, 1.5};
constexpr unsigned long kFactors[] = {2, 3, 4};

enum class Pass { linear, coverage, area };

const Page& page_of(bool deep) { return deep ? bench::gray16_page() : bench::rgb_page(); }

// The RGB page in fixed point, the 16-bit page in double.
bench::RowPass row_pass(Pass pass, unsigned long size, bool fixed) {
    return [=](KEL_Manager& job, KEL_Engine* src) -> KEL_Engine* {
        switch (pass) {
            case Pass::linear:
                return KEL_ScaleWidthLI(job).engine(src, size, fixed);
            case Pass::coverage:
                return KEL_ScaleWidthPP(job).engine(src, size, fixed);
            case Pass::area:
                break;
        }
        return KEL_ScaleWidthIAR(job).engine(src, size);
    };
}

std::uint64_t width_of(const Page& page, Pass pass, int arg) {
    return pass == Pass::area ? page.width / kFactors[arg]
                              : bench::target_width(page, kRatios[arg]);
}

template <Pass P, bool Deep>
void BM_Ours(benchmark::State& state) {
    const Page& page = page_of(Deep);
    const int arg = static_cast<int>(state.range(0));
    const unsigned long size = P == Pass::area ? kFactors[arg] : width_of(page, P, arg);
    bench::run_ours(state, page, width_of(page, P, arg), row_pass(P, size, !Deep));
}

template <Pass P, bool Deep, bool Optimized>
void BM_OpenCV(benchmark::State& state) {
    const Page& page = page_of(Deep);
    const int interpolation = P == Pass::linear ? cv::INTER_LINEAR : cv::INTER_AREA;
    bench::run_opencv(state, page, width_of(page, P, static_cast<int>(state.range(0))),
                      interpolation, Optimized);
}

template <bool Deep>
void BM_VipsLinear(benchmark::State& state) {
    const double ratio = kRatios[state.range(0)];
    bench::run_vips(state, page_of(Deep), [ratio](VipsImage* in, VipsImage** out) {
        return ratio < 1 ? vips_reduceh(in, out, 1.0 / ratio, "kernel", VIPS_KERNEL_LINEAR, nullptr)
                         : vips_resize(in, out, ratio, "vscale", 1.0, "kernel", VIPS_KERNEL_LINEAR,
                                       nullptr);
    });
}

template <bool Deep>
void BM_VipsShrinkh(benchmark::State& state) {
    const auto factor = static_cast<int>(kFactors[state.range(0)]);
    bench::run_vips(state, page_of(Deep), [factor](VipsImage* in, VipsImage** out) {
        return vips_shrinkh(in, out, factor, nullptr);
    });
}

// One row in, one row out: a page's peak equals that of 16 rows of it.
void BM_RowPasses_PeakMemory(benchmark::State& state) {
    const Page tall = bench::make_page(2480, bench::small_run() ? 128 : 3508, 8, 3);
    const Page short_page = bench::make_page(2480, 16, 8, 3);
    const struct {
        const char* name;
        Pass pass;
        unsigned long size;
        std::uint64_t width;
    } passes[] = {{"linear", Pass::linear, 1736, 1736},
                  {"coverage", Pass::coverage, 1736, 1736},
                  {"area", Pass::area, 3, 826}};
    for (auto _ : state) {
        for (const auto& p : passes) {
            std::vector<std::uint8_t> out_tall(p.width * tall.height * 3);
            std::vector<std::uint8_t> out_short(p.width * short_page.height * 3);
            unsigned long peak_tall = 0;
            unsigned long peak_short = 0;
            const bench::RowPass pass = row_pass(p.pass, p.size, true);
            if (!bench::run_chain(tall, pass, out_tall, peak_tall) ||
                !bench::run_chain(short_page, pass, out_short, peak_short)) {
                state.SkipWithError("row pass failed");
                return;
            }
            state.counters[std::string("peak_bytes_") + p.name] = static_cast<double>(peak_tall);
            if (peak_tall != peak_short) {
                state.SkipWithError("peak memory grows with the page height");
                return;
            }
        }
    }
}

#define ROW_BENCH(...) \
    BENCHMARK(__VA_ARGS__)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()

ROW_BENCH(BM_Ours<Pass::linear, false>);
ROW_BENCH(BM_VipsLinear<false>);
ROW_BENCH(BM_OpenCV<Pass::linear, false, true>);
ROW_BENCH(BM_OpenCV<Pass::linear, false, false>);
ROW_BENCH(BM_Ours<Pass::linear, true>);
ROW_BENCH(BM_VipsLinear<true>);
ROW_BENCH(BM_OpenCV<Pass::linear, true, true>);
ROW_BENCH(BM_OpenCV<Pass::linear, true, false>);
ROW_BENCH(BM_Ours<Pass::coverage, false>);
ROW_BENCH(BM_OpenCV<Pass::coverage, false, true>);
ROW_BENCH(BM_OpenCV<Pass::coverage, false, false>);
ROW_BENCH(BM_Ours<Pass::coverage, true>);
ROW_BENCH(BM_OpenCV<Pass::coverage, true, true>);
ROW_BENCH(BM_OpenCV<Pass::coverage, true, false>);
ROW_BENCH(BM_Ours<Pass::area, false>);
ROW_BENCH(BM_VipsShrinkh<false>);
ROW_BENCH(BM_OpenCV<Pass::area, false, true>);
ROW_BENCH(BM_Ours<Pass::area, true>);
ROW_BENCH(BM_VipsShrinkh<true>);
ROW_BENCH(BM_OpenCV<Pass::area, true, true>);
BENCHMARK(BM_RowPasses_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
