// Row passes beside their reference libraries on the same page, in the same run: the cubic
// row pass (fixed point, a = -1) on an A4 300 dpi RGB page against OpenCV's INTER_CUBIC and
// libvips' vips_reduceh, its double form on a 600 dpi 16-bit gray page, and nearest neighbour
// against INTER_NEAREST_EXACT. Every reference runs on one thread with the height unchanged.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/kel_scale/kel_scale_rowbench.h"
#include "kel/src/core/scale/public/kel_scalewidthcc.h"
#include "kel/src/core/scale/public/kel_scalewidthnn.h"

namespace {

using namespace kel;

using bench::small_run;

using bench::gray16_page;
using bench::Page;
using bench::report;
using bench::rgb_page;
using bench::target_width;

// The benchmarks pick a ratio by index from this table and run a row pass, OpenCV or libvips on a
// shared page. The thin BM_ functions fix page and method, the three helpers turn the ratio into a
// width or shrink factor, and the bench:: runners do the timing. A further benchmark compares the
// chain's peak memory for two page heights. main brackets the whole run with the start and
// shutdown of libvips.
constexpr double kRatios[] = {0.5, 0.73, 1.37, 2.0};

enum class Pass { cubic_fixed, cubic_double, nearest };

bench::RowPass row_pass(std::uint64_t width, Pass pass) {
    // Captures by value, so the returned function outlives this call and can build a chain in any
    // number of jobs. The scaler objects are temporaries; what goes on is the engine pointer.
    return [=](KEL_Manager& job, KEL_Engine* src) {
        return pass == Pass::nearest
                   ? KEL_ScaleWidthNN(job).engine(src, width)
                   : KEL_ScaleWidthCC(job).engine(src, width, pass == Pass::cubic_fixed, -1.0);
    };
}

void ours(benchmark::State& state, const Page& page, double ratio, Pass pass) {
    // Rounded to the nearest pixel: 2480 x 0.73 = 1810.4 gives 1810, and 2480 x 1.37 = 3397.6
    // gives 3398. The OpenCV run uses the same function, so both produce equal widths.
    const std::uint64_t width = target_width(page, ratio);
    bench::run_ours(state, page, width, row_pass(width, pass));
}

void opencv(benchmark::State& state, const Page& page, double ratio, int interpolation) {
    bench::run_opencv(state, page, target_width(page, ratio), interpolation);
}

void vips(benchmark::State& state, const Page& page, double ratio) {
    bench::run_vips(state, page, [ratio](VipsImage* in, VipsImage** out) {
        // libvips takes the shrink factor, not the scale, hence the reciprocal: ratio 0.5 becomes
        // 2.0. The output width is left to libvips.
        return vips_reduceh(in, out, 1.0 / ratio, "kernel", VIPS_KERNEL_CUBIC, nullptr);
    });
}

void BM_Cubic_Ours(benchmark::State& state) {
    ours(state, rgb_page(), kRatios[state.range(0)], Pass::cubic_fixed);
}
void BM_Cubic_OpenCV(benchmark::State& state) {
    opencv(state, rgb_page(), kRatios[state.range(0)], cv::INTER_CUBIC);
}
void BM_Cubic_Vips(benchmark::State& state) { vips(state, rgb_page(), kRatios[state.range(0)]); }

void BM_Cubic16_Ours(benchmark::State& state) {
    ours(state, gray16_page(), kRatios[state.range(0)], Pass::cubic_double);
}
void BM_Cubic16_OpenCV(benchmark::State& state) {
    opencv(state, gray16_page(), kRatios[state.range(0)], cv::INTER_CUBIC);
}
void BM_Cubic16_Vips(benchmark::State& state) {
    vips(state, gray16_page(), kRatios[state.range(0)]);
}

void BM_Nearest_Ours(benchmark::State& state) {
    ours(state, rgb_page(), kRatios[state.range(0)], Pass::nearest);
}
void BM_Nearest_OpenCV(benchmark::State& state) {
    opencv(state, rgb_page(), kRatios[state.range(0)], cv::INTER_NEAREST_EXACT);
}

// The chain holds one row in and one row out: its peak must not grow with the page height.
void BM_Cubic_PeakMemory(benchmark::State& state) {
    const Page tall = bench::make_page(2480, small_run() ? 128 : 3508, 8, 3);
    // Same width and format as the tall page, so the height is the one thing that differs between
    // the two chains.
    const Page short_page = bench::make_page(2480, 16, 8, 3);
    unsigned long peak_tall = 0;
    unsigned long peak_short = 0;
    for (auto _ : state) {
        // run_chain succeeds only if the bytes written equal the buffer's size, so the sizes must
        // be exact: 1810 is 2480 x 0.73 rounded, times three channels. A full page takes 19048440
        // bytes, the 16 rows 86880.
        std::vector<std::uint8_t> out_tall(1810 * tall.height * 3);
        std::vector<std::uint8_t> out_short(1810 * short_page.height * 3);
        const bench::RowPass pass = row_pass(1810, Pass::cubic_fixed);
        if (!bench::run_chain(tall, pass, out_tall, peak_tall) ||
            !bench::run_chain(short_page, pass, out_short, peak_short)) {
            state.SkipWithError("row pass failed");
            return;
        }
    }
    state.counters["peak_bytes_tall"] = static_cast<double>(peak_tall);
    state.counters["peak_bytes_16_rows"] = static_cast<double>(peak_short);
    // Compared for exact equality, so one extra byte for the taller page already marks the run as
    // failed. The counters are set before this.
    if (peak_tall != peak_short) {
        state.SkipWithError("peak memory grows with the page height");
    }
}

BENCHMARK(BM_Cubic_Ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic_OpenCV)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
// Indices 0 and 1 are the reductions 0.5 and 0.73; vips_reduceh shrinks, so the enlargements are
// left out.
BENCHMARK(BM_Cubic_Vips)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic16_Ours)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic16_OpenCV)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic16_Vips)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Indices 1 and 2, that is 0.73 and 1.37: one reduction and one enlargement with uneven steps.
BENCHMARK(BM_Nearest_Ours)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Nearest_OpenCV)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// The result is a byte count, not a time, so one iteration is enough.
BENCHMARK(BM_Cubic_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // libvips has to be started before its first operation, which is why main is written out
    // instead of using BENCHMARK_MAIN. If the start fails, no benchmark runs and the exit code is
    // 1.
    if (VIPS_INIT(argv[0]) != 0) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
