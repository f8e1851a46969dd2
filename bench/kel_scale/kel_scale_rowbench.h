#pragma once

// Bench only: the pages and the chain of the row-pass benchmarks (memory source -> row pass
// -> memory sink), and the references' figures in the same form.

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/common/bench_chain.h"
#include "bench/common/bench_pixelrate.h"
#include "bench/common/bench_size.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace bench {

struct Page {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    std::uint16_t channels;
    std::vector<std::uint8_t> samples;
};

// Smooth areas, edges and some noise, in every sample.
inline Page make_page(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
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

// A4 at 300 dpi, 8-bit RGB, and at 600 dpi, 16-bit gray.
inline const Page& rgb_page() {
    static const Page page = make_page(2480, small_run() ? 64 : 3508, 8, 3);
    return page;
}
inline const Page& gray16_page() {
    static const Page page = make_page(4960, small_run() ? 64 : 7016, 16, 1);
    return page;
}

inline std::uint64_t target_width(const Page& page, double ratio) {
    return static_cast<std::uint64_t>(std::lround(static_cast<double>(page.width) * ratio));
}

using RowPass = std::function<kel::KEL_Engine*(kel::KEL_Manager&, kel::KEL_Engine*)>;

// page -> pass -> memory sink into out; peak is the chain's most held memory.
inline bool run_chain(const Page& page, const RowPass& pass, std::vector<std::uint8_t>& out,
                      unsigned long& peak) {
    using namespace kel;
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
        last = pass(job, last);
    }
    unsigned long written = 0;
    const bool ran = bench::drain_into(job, last, out, written);
    peak = Held::peak - before;
    return ran && written == out.size();
}

inline void report(benchmark::State& state, const Page& page) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.samples.size()));
    count_pixels(state, page.width, page.height);
}

// Our chain to width x height, timed, with its peak memory.
inline void run_ours(benchmark::State& state, const Page& page, std::uint64_t width,
                     std::uint64_t height, const RowPass& pass) {
    std::vector<std::uint8_t> out(width * height * page.channels * page.bits / 8);
    unsigned long peak = 0;
    for (auto _ : state) {
        if (!run_chain(page, pass, out, peak)) {
            state.SkipWithError("row pass failed");
            return;
        }
    }
    report(state, page);
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

// The same with the height unchanged.
inline void run_ours(benchmark::State& state, const Page& page, std::uint64_t width,
                     const RowPass& pass) {
    run_ours(state, page, width, page.height, pass);
}

// cv::resize to width x height on one thread; optimized false times OpenCV's scalar code.
inline void run_opencv(benchmark::State& state, const Page& page, std::uint64_t width,
                       std::uint64_t height, int interpolation, bool optimized) {
    cv::setNumThreads(1);
    cv::setUseOptimized(optimized);
    const int type = page.bits == 8 ? CV_8UC(page.channels) : CV_16UC(page.channels);
    const cv::Mat in(static_cast<int>(page.height), static_cast<int>(page.width), type,
                     const_cast<std::uint8_t*>(page.samples.data()));
    cv::Mat out;
    for (auto _ : state) {
        cv::resize(in, out, cv::Size(static_cast<int>(width), static_cast<int>(height)), 0, 0,
                   interpolation);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setUseOptimized(true);
    report(state, page);
}

// The same with the height unchanged.
inline void run_opencv(benchmark::State& state, const Page& page, std::uint64_t width,
                       int interpolation, bool optimized = true) {
    run_opencv(state, page, width, page.height, interpolation, optimized);
}

// A libvips operation from in to *out; 0 on success.
using VipsPass = std::function<int(VipsImage* in, VipsImage** out)>;

// The page through pass on one thread, uncached, written out to memory.
inline void run_vips(benchmark::State& state, const Page& page, const VipsPass& pass) {
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    const VipsBandFormat format = page.bits == 8 ? VIPS_FORMAT_UCHAR : VIPS_FORMAT_USHORT;
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(
            page.samples.data(), page.samples.size(), static_cast<int>(page.width),
            static_cast<int>(page.height), page.channels, format);
        VipsImage* out = nullptr;
        if (in == nullptr || pass(in, &out) != 0) {
            state.SkipWithError("libvips failed");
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

}  // namespace bench
