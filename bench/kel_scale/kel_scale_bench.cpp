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

#include "bench/common/bench_size.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/core/scale/public/kel_scalewidthcc.h"
#include "kel/src/core/scale/public/kel_scalewidthnn.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;

using bench::small_run;

using bench::Held;
using bench::Job;

struct Page {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    std::uint16_t channels;
    std::vector<std::uint8_t> samples;
};

// Smooth areas, edges and some noise, in every sample.
Page make_page(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
               std::uint16_t channels) {
    Page page{width, height, bits, channels, {}};
    const std::uint64_t samples = width * height * channels;
    page.samples.resize(samples * bits / 8);
    std::uint32_t s = 7;
    for (std::uint64_t i = 0; i < samples; ++i) {
        s = s * 1664525u + 1013904223u;
        const std::uint64_t x = i / channels % width;
        const std::uint64_t y = i / channels / width;
        const bool box = ((x / 300) + (y / 200)) % 3 == 0;
        const std::uint32_t v = box ? 240u : static_cast<std::uint32_t>((x + y) / 8 % 256);
        if (bits == 8) {
            page.samples[i] = static_cast<std::uint8_t>(v + ((s >> 29) & 3));
        } else {
            const auto v16 = static_cast<std::uint16_t>(v * 257 + (s >> 24));
            std::memcpy(&page.samples[2 * i], &v16, 2);
        }
    }
    return page;
}

const Page& rgb_page() {
    static const Page page = make_page(2480, small_run() ? 64 : 3508, 8, 3);
    return page;
}
const Page& gray16_page() {
    static const Page page = make_page(4960, small_run() ? 64 : 7016, 16, 1);
    return page;
}

constexpr double kRatios[] = {0.5, 0.73, 1.37, 2.0};

std::uint64_t target_width(const Page& page, double ratio) {
    return static_cast<std::uint64_t>(std::lround(static_cast<double>(page.width) * ratio));
}

enum class Pass { cubic_fixed, cubic_double, nearest };

// page -> row pass -> memory sink into out; peak is the chain's most held memory.
bool run_chain(const Page& page, std::uint64_t width, Pass pass, std::vector<std::uint8_t>& out,
               unsigned long& peak) {
    const unsigned long before = Held::bytes;
    Held::peak = before;
    Job job;
    KEL_Header header(job);
    header.width = page.width;
    header.height = page.height;
    header.bits = page.bits;
    header.channels = page.channels;
    header.color_type(page.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
    KEL_Engine* last =
        KEL_ReadByteArray(job).engine(header, page.samples.data(), page.samples.size(), nullptr);
    if (last != nullptr) {
        last = pass == Pass::nearest
                   ? KEL_ScaleWidthNN(job).engine(last, width)
                   : KEL_ScaleWidthCC(job).engine(last, width, pass == Pass::cubic_fixed, -1.0);
    }
    unsigned long written = 0;
    KEL_Engine* sink = last == nullptr
                           ? nullptr
                           : KEL_WriteMemory(job).engine(last, out.data(), out.size(), &written,
                                                         KEL_CallbackFunction(), nullptr);
    if (sink == nullptr) {
        return false;
    }
    while (sink->execute()) {
    }
    peak = Held::peak - before;
    return (job.status().ext_code() & KEL_ERROR) == 0 && written == out.size();
}

void report(benchmark::State& state, const Page& page) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.samples.size()));
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * page.width * page.height / 1e6,
                           benchmark::Counter::kIsRate);
}

void ours(benchmark::State& state, const Page& page, double ratio, Pass pass) {
    const std::uint64_t width = target_width(page, ratio);
    std::vector<std::uint8_t> out(width * page.height * page.channels * page.bits / 8);
    unsigned long peak = 0;
    for (auto _ : state) {
        if (!run_chain(page, width, pass, out, peak)) {
            state.SkipWithError("row pass failed");
            return;
        }
    }
    report(state, page);
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

void opencv(benchmark::State& state, const Page& page, double ratio, int interpolation) {
    cv::setNumThreads(1);
    const int type = page.bits == 8 ? CV_8UC(page.channels) : CV_16UC(page.channels);
    const cv::Mat in(static_cast<int>(page.height), static_cast<int>(page.width), type,
                     const_cast<std::uint8_t*>(page.samples.data()));
    cv::Mat out;
    for (auto _ : state) {
        cv::resize(
            in, out,
            cv::Size(static_cast<int>(target_width(page, ratio)), static_cast<int>(page.height)), 0,
            0, interpolation);
        benchmark::DoNotOptimize(out.data);
    }
    report(state, page);
}

void vips(benchmark::State& state, const Page& page, double ratio) {
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    const VipsBandFormat format = page.bits == 8 ? VIPS_FORMAT_UCHAR : VIPS_FORMAT_USHORT;
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(
            page.samples.data(), page.samples.size(), static_cast<int>(page.width),
            static_cast<int>(page.height), page.channels, format);
        VipsImage* out = nullptr;
        if (in == nullptr ||
            vips_reduceh(in, &out, 1.0 / ratio, "kernel", VIPS_KERNEL_CUBIC, nullptr) != 0) {
            state.SkipWithError("vips_reduceh failed");
            return;
        }
        std::size_t size = 0;
        void* pixels = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(out);
        g_object_unref(in);
    }
    report(state, page);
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
    const Page tall = make_page(2480, small_run() ? 128 : 3508, 8, 3);
    const Page short_page = make_page(2480, 16, 8, 3);
    unsigned long peak_tall = 0;
    unsigned long peak_short = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> out_tall(1810 * tall.height * 3);
        std::vector<std::uint8_t> out_short(1810 * short_page.height * 3);
        if (!run_chain(tall, 1810, Pass::cubic_fixed, out_tall, peak_tall) ||
            !run_chain(short_page, 1810, Pass::cubic_fixed, out_short, peak_short)) {
            state.SkipWithError("row pass failed");
            return;
        }
    }
    state.counters["peak_bytes_tall"] = static_cast<double>(peak_tall);
    state.counters["peak_bytes_16_rows"] = static_cast<double>(peak_short);
    if (peak_tall != peak_short) {
        state.SkipWithError("peak memory grows with the page height");
    }
}

BENCHMARK(BM_Cubic_Ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic_OpenCV)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic_Vips)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic16_Ours)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic16_OpenCV)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic16_Vips)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Nearest_Ours)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Nearest_OpenCV)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
