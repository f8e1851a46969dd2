// Two-axis scaling beside its reference libraries on the same A4 300 dpi pages (8-bit RGB and
// gray), in the same run: cubic convolution (fixed point and double, a = -1) against OpenCV's
// INTER_CUBIC (optimised and scalar) and libvips (vips_reduce for reductions, vips_resize for
// enlargements, cubic kernel), nearest neighbour against INTER_NEAREST_EXACT. Every reference
// runs on one thread. The paired rows time the double chain and OpenCV in the same iterations
// and print the ratios. The cubic chain's peak memory is compared between a 600 dpi page and a
// tenth of its height.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/common/bench_chain.h"
#include "bench/common/bench_paired.h"
#include "bench/common/bench_pixelrate.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/scale/public/kel_scalecc.h"
#include "kel/src/core/scale/public/kel_scalenn.h"
#include "kel/src/core/scale/testing/kel_scalepeakmemory.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;
using Job = KEL_ManagerImpl<scale_test::PeakMemory, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

// Generated sheets are scaled in both axes by our chain, OpenCV and libvips, and the time, pixel
// rate and peak memory are reported. The BM_ functions choose a method and pass on to ours, opencv
// or vips, which read the channel count and a ratio index from the benchmark's arguments. Sheets
// are built once and shared, and an environment variable switches to a smaller height. The paired
// benchmark times both sides within one iteration, and the last one compares the memory peaks of
// two sheet heights.
bool small_input() {
    const char* v = std::getenv("MFP_BENCH_SMALL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// Samples are 8 bits, interleaved by channel, with rows packed without padding: sample c of pixel
// (x, y) lies at (y * width + x) * channels + c. The library wrappers below rely on that layout.
struct Sheet {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t channels;
    std::vector<std::uint8_t> samples;
};

// Text-like strokes on a gradient with a little noise.
Sheet make_sheet(std::uint64_t width, std::uint64_t height, std::uint16_t channels) {
    Sheet sheet{width, height, channels, std::vector<std::uint8_t>(width * height * channels)};
    std::uint32_t noise = 11;
    for (std::uint64_t y = 0; y < height; ++y) {
        for (std::uint64_t x = 0; x < width; ++x) {
            // Strokes are 3 pixels wide every 37 columns and 2 pixels high every 53 rows, drawn in
            // every other tile of a 400 x 300 checkerboard. Pixel (0, 0) is a stroke; (400, 0)
            // lies in a tile without any.
            const bool stroke = (x % 37 < 3 || y % 53 < 2) && (x / 400 + y / 300) % 2 == 0;
            for (std::uint16_t c = 0; c < channels; ++c) {
                noise = noise * 1103515245u + 12345u;
                // The gradient runs from 150 to 249 and then starts over; at x = 640, y = 0, c = 0
                // it is 150 + 640 / 64 = 160. The noise added below is 0 to 3, so the sum peaks at
                // 252 and the cast to a byte loses nothing.
                const std::uint32_t v = stroke ? 20 : 150 + (x + 2 * y + 40 * c) / 64 % 100;
                sheet.samples[(y * width + x) * channels + c] =
                    static_cast<std::uint8_t>(v + (noise >> 30));
            }
        }
    }
    return sheet;
}

const Sheet& sheet(int channels) {
    // The height counts only on the first call, which builds both sheets; later calls return the
    // stored ones. The callers fetch their sheet before the timed loop, so generating it is not
    // measured.
    const std::uint64_t height = small_input() ? 48 : 3508;
    static const Sheet rgb = make_sheet(2480, height, 3);
    static const Sheet gray = make_sheet(2480, height, 1);
    return channels == 3 ? rgb : gray;
}

// The benchmark arguments are indices into this table, and vips chooses its operation by whether
// the ratio is below 1.
constexpr double kRatios[] = {0.5, 0.7, 1.5, 2.0};

unsigned long scaled(std::uint64_t size, double ratio) {
    // Adding a half and truncating rounds to the nearest size: 3508 x 0.7 = 2455.6 gives 2456. The
    // chain and OpenCV both get their target sizes from here, so they produce the same number of
    // pixels.
    return static_cast<unsigned long>(static_cast<double>(size) * ratio + 0.5000000000001);
}

enum class Method { cubic_fixed, cubic_double, nearest };

// sheet -> two-axis scaler -> memory sink; peak is the most the job held at once.
bool run_chain(const Sheet& s, double ratio, Method method, std::vector<std::uint8_t>& out,
               unsigned long& peak) {
    // A new job per call, so the peak read at the end belongs to this run alone.
    Job job;
    KEL_Header header(job);
    header.width = s.width;
    header.height = s.height;
    header.bits = 8;
    header.channels = s.channels;
    header.color_type(s.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
    KEL_Engine* last =
        KEL_ReadByteArray(job).engine(header, s.samples.data(), s.samples.size(), nullptr);
    const unsigned long w = scaled(s.width, ratio);
    const unsigned long h = scaled(s.height, ratio);
    if (last != nullptr) {
        // The flag selects fixed point or double for the cubic scaler; -1.0 is its parameter a. If
        // the source could not be built, the scaler is skipped and last stays null.
        last = method == Method::nearest
                   ? KEL_ScaleNN(job).engine(last, w, h)
                   : KEL_ScaleCC(job).engine(last, w, h, method == Method::cubic_fixed, -1.0);
    }
    // Sized to the exact result, since the check at the end compares it with the bytes written. A
    // caller that passes the same vector again at the same size causes no new allocation.
    out.resize(w * h * s.channels);
    unsigned long written = 0;
    const bool ran = bench::drain_into(job, last, out, written);
    // Has to be read while the job is still alive, as the memory manager belongs to it.
    peak = job.memory_manager().peak();
    return ran && written == out.size();
}

void count_pixels(benchmark::State& state, const Sheet& s) {
    // Passes the source's dimensions, not the result's, so the rates for 0.5 and 2.0 refer to the
    // same number of pixels.
    bench::count_pixels(state, s.width, s.height);
}

void ours(benchmark::State& state, Method method) {
    const Sheet& s = sheet(static_cast<int>(state.range(0)));
    const double ratio = kRatios[state.range(1)];
    // Starts empty; run_chain sizes it in the first iteration and later ones reuse the storage.
    std::vector<std::uint8_t> out;
    unsigned long peak = 0;
    for (auto _ : state) {
        if (!run_chain(s, ratio, method, out, peak)) {
            state.SkipWithError("scaling failed");
            return;
        }
    }
    count_pixels(state, s);
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

void opencv(benchmark::State& state, int interpolation, bool optimised) {
    const Sheet& s = sheet(static_cast<int>(state.range(0)));
    const double ratio = kRatios[state.range(1)];
    cv::setNumThreads(1);
    // This switch is global to OpenCV, so it is put back to true after the loop; otherwise a
    // scalar run would slow the benchmarks that follow.
    cv::setUseOptimized(optimised);
    // The matrix wraps the sheet's samples without copying. The constructor wants a non-const
    // pointer, but resize only reads its input.
    const cv::Mat in(static_cast<int>(s.height), static_cast<int>(s.width), CV_8UC(s.channels),
                     const_cast<std::uint8_t*>(s.samples.data()));
    // With an explicit size, the two scale factors passed to resize can be 0; OpenCV derives them
    // from the sizes.
    const cv::Size size(static_cast<int>(scaled(s.width, ratio)),
                        static_cast<int>(scaled(s.height, ratio)));
    cv::Mat out;
    for (auto _ : state) {
        cv::resize(in, out, size, 0, 0, interpolation);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setUseOptimized(true);
    count_pixels(state, s);
}

void vips(benchmark::State& state) {
    const Sheet& s = sheet(static_cast<int>(state.range(0)));
    const double ratio = kRatios[state.range(1)];
    vips_concurrency_set(1);
    // With the operation cache off, no iteration can be answered from an earlier result.
    vips_cache_set_max(0);
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(
            s.samples.data(), s.samples.size(), static_cast<int>(s.width),
            static_cast<int>(s.height), s.channels, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        // vips_reduce takes shrink factors, so 0.5 becomes 2.0, while vips_resize takes the scale
        // itself. A null input is turned into -1 and handled as a failed operation.
        const int failed = in == nullptr ? -1
                           : ratio < 1
                               ? vips_reduce(in, &out, 1.0 / ratio, 1.0 / ratio, "kernel",
                                             VIPS_KERNEL_CUBIC, nullptr)
                               : vips_resize(in, &out, ratio, "kernel", VIPS_KERNEL_CUBIC, nullptr);
        if (failed != 0) {
            state.SkipWithError("libvips failed");
            return;
        }
        std::size_t size = 0;
        // libvips evaluates lazily: the calls above mostly set up the pipeline, and writing to
        // memory makes it compute the pixels. The buffer comes from GLib's allocator, hence
        // g_free.
        void* pixels = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(out);
        g_object_unref(in);
    }
    count_pixels(state, s);
}

// The double cubic chain and OpenCV's INTER_CUBIC (optimised, then scalar) on the same sheet in
// every iteration, by the thread's CPU time; the ratios are ours over each.
void BM_TwoAxisCubicDoublePaired(benchmark::State& state) {
    const Sheet& s = sheet(static_cast<int>(state.range(0)));
    const double ratio = kRatios[state.range(1)];
    cv::setNumThreads(1);
    const cv::Mat in(static_cast<int>(s.height), static_cast<int>(s.width), CV_8UC(s.channels),
                     const_cast<std::uint8_t*>(s.samples.data()));
    const cv::Size size(static_cast<int>(scaled(s.width, ratio)),
                        static_cast<int>(scaled(s.height, ratio)));
    cv::Mat reference;
    // Returns the CPU seconds of one resize. The switch is set and restored outside the measured
    // lambda, so its cost is not counted and our chain runs with the default setting.
    const auto opencv = [&](bool optimised) {
        cv::setUseOptimized(optimised);
        const double seconds =
            bench::cpuSeconds([&] { cv::resize(in, reference, size, 0, 0, cv::INTER_CUBIC); });
        cv::setUseOptimized(true);
        return seconds;
    };
    bench::PairedTimes times("ours", "opencv");
    double ours_total = 0;
    double scalar = 0;
    std::vector<std::uint8_t> out;
    unsigned long peak = 0;
    for (auto _ : state) {
        bool ran = false;
        const double ours =
            bench::cpuSeconds([&] { ran = run_chain(s, ratio, Method::cubic_double, out, peak); });
        if (!ran) {
            state.SkipWithError("scaling failed");
            return;
        }
        // Our time is paired with the optimised resize. The scalar resize runs afterwards and is
        // summed separately, so it enters only ratio_scalar.
        times.add(state, ours, opencv(true));
        ours_total += ours;
        scalar += opencv(false);
    }
    times.report(state);
    // Guards the division when no scalar time was collected. The ratio is formed from the totals,
    // so longer iterations weigh more; a value below 1 means our chain took less CPU time.
    if (scalar > 0) {
        state.counters["ratio_scalar"] = ours_total / scalar;
    }
}

void BM_TwoAxisCubicFixed_Ours(benchmark::State& state) { ours(state, Method::cubic_fixed); }
void BM_TwoAxisCubicDouble_Ours(benchmark::State& state) { ours(state, Method::cubic_double); }
void BM_TwoAxisCubic_OpenCV(benchmark::State& state) { opencv(state, cv::INTER_CUBIC, true); }
void BM_TwoAxisCubic_OpenCVScalar(benchmark::State& state) {
    opencv(state, cv::INTER_CUBIC, false);
}
void BM_TwoAxisCubic_Vips(benchmark::State& state) { vips(state); }
void BM_TwoAxisNearest_Ours(benchmark::State& state) { ours(state, Method::nearest); }
void BM_TwoAxisNearest_OpenCV(benchmark::State& state) {
    opencv(state, cv::INTER_NEAREST_EXACT, true);
}

// The cubic chain holds its five-row window and a few rows: the peak must not grow with the
// page height.
void BM_TwoAxisCubic_PeakMemory(benchmark::State& state) {
    // The tenth is an integer division: 7016 gives 701 rows, and the small height 160 gives 16.
    const std::uint64_t height = small_input() ? 160 : 7016;
    const Sheet tall = make_sheet(4960, height, 1);
    const Sheet tenth = make_sheet(4960, height / 10, 1);
    unsigned long peak_tall = 0;
    unsigned long peak_tenth = 0;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // Both runs share out, which run_chain resizes each time; at 0.7 the full heights become
        // 4911 and 491 rows.
        if (!run_chain(tall, 0.7, Method::cubic_fixed, out, peak_tall) ||
            !run_chain(tenth, 0.7, Method::cubic_fixed, out, peak_tenth)) {
            state.SkipWithError("scaling failed");
            return;
        }
    }
    state.counters["peak_bytes_page"] = static_cast<double>(peak_tall);
    state.counters["peak_bytes_tenth"] = static_cast<double>(peak_tenth);
    // Both peaks must match to the byte, although one sheet is about ten times as high. The
    // counters are already set, and the error marks the run as failed.
    if (peak_tall != peak_tenth) {
        state.SkipWithError("peak memory grows with the page height");
    }
}

// (channels, ratio index): RGB and gray, reductions 0.5 and 0.7, enlargements 1.5 and 2.
void sheets_and_ratios(benchmark::internal::Benchmark* b) {
    // The product gives eight runs per benchmark: channels 3 and 1, each with the four indices
    // into kRatios.
    b->ArgsProduct({{3, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_TwoAxisCubicFixed_Ours)->Apply(sheets_and_ratios);
BENCHMARK(BM_TwoAxisCubicDouble_Ours)->Apply(sheets_and_ratios);
BENCHMARK(BM_TwoAxisCubic_OpenCV)->Apply(sheets_and_ratios);
BENCHMARK(BM_TwoAxisCubic_OpenCVScalar)->Apply(sheets_and_ratios);
BENCHMARK(BM_TwoAxisCubic_Vips)->Apply(sheets_and_ratios);
BENCHMARK(BM_TwoAxisNearest_Ours)->Apply(sheets_and_ratios);
BENCHMARK(BM_TwoAxisNearest_OpenCV)->Apply(sheets_and_ratios);
// Manual time, because one iteration holds three measurements and the loop's own clock would add
// them together.
BENCHMARK(BM_TwoAxisCubicDoublePaired)
    ->ArgsProduct({{3, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_TwoAxisCubic_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
