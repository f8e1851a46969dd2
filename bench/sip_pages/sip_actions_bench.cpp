// The scan road's action chain on an A4 300-dpi colour page (2480 x 3508) on one thread:
// exposure (YCbCr round trip and a table), a 5 x 5 double-precision sharpen and cubic scaling to
// 200 dpi (1653 x 2339), built by the engine actions from a memory source into one output
// buffer, beside OpenCV (cvtColor, LUT, cvtColor, filter2D, resize with INTER_CUBIC) on the same
// page. Ends with the time ratio and the chain's peak memory for the page and for half of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "FWKImageProcess/MRVLIPEngineAction.h"
#include "bench/common/bench_size.h"
#include "bench/common/bench_timereporter.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Page {
    std::uint32_t width, height, outWidth, outHeight;
    Bytes pixels;
};

Page makePage(std::uint32_t width, std::uint32_t height) {
    // Two thirds takes 300 dpi to 200, with the fraction dropped: 2480 becomes 1653 and 3508
    // becomes 2338.
    return {width, height, width * 2 / 3, height * 2 / 3,
            qvjpeg_testing::photo_like(width, height, 3, 11)};
}

const Page& a4() {
    static const Page p = bench::small_run() ? makePage(248, 64) : makePage(2480, 3508);
    return p;
}

// Three runs of 256 entries, one per channel. The first stretches luma: 8 and below give 0, 247
// and above give 255, and 100 gives 92 * 255 / 239 = 98. The other two leave chroma unchanged.
std::vector<std::uint8_t> exposureTable() {
    std::vector<std::uint8_t> t(3 * 256);
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<std::uint8_t>(std::clamp((i - 8) * 255 / 239, 0, 255));
        t[256 + i] = t[512 + i] = static_cast<std::uint8_t>(i);
    }
    return t;
}

const std::vector<double>& sharpen5x5() {
    static const std::vector<double> k = [] {
        // The 24 neighbours add up to -1 and the centre, index 12 or row 2 column 2, is 2, so the
        // weights sum to 1 and flat areas keep their value.
        std::vector<double> v(25, -1.0 / 24);
        v[12] = 2.0;
        return v;
    }();
    return k;
}

// The three actions as the page job configures them.
struct Actions {
    MRVLIPEngineExposure exposure;
    MRVLIPEngineSharp sharp;
    MRVLIPEngineScale scale;
    explicit Actions(const Page& page) {
        exposure.setBitsPerChannel(8);
        exposure.setChannelNumber(3);
        exposure.setEntries(256);
        exposure.setImageType(1);
        exposure.setExposureLutTableData(exposureTable());
        sharp.setSharpnessFilterWidth(5);
        sharp.setSharpnessFilterHeight(5);
        sharp.setSharpnessFilterCenterX(2);
        sharp.setSharpnessFilterCenterY(2);
        sharp.setSharpnessTable(sharpen5x5());
        scale.setOutWidth(page.outWidth);
        scale.setOutHeight(page.outHeight);
    }
};

// The page through the chain into out; the bytes written.
unsigned long runChain(const Page& page, Bytes& out) {
    // Builds the chain from source to sink, then drives it by calling the last engine until it
    // answers false. Each step gives back the new last engine; a null at one step skips the later
    // ones and the result stays 0, which actions() reports as a page not processed whole.
    bench::Job job;
    kel::KEL_Header header(job);
    header.width = page.width;
    header.height = page.height;
    header.bits = 8;
    header.channels = 3;
    header.color_type(kel::KEL_ColorType::s_rgb());
    Actions actions(page);
    kel::KEL_Engine* last =
        kel::KEL_ReadByteArray(job).engine(header, page.pixels.data(), page.pixels.size(), nullptr);
    // The order must match the steps in opencv(). Sharpening comes before scaling and so runs on
    // all input pixels; the other way round it would have less than half as many to do.
    for (MRVLIPEngineAction* a : {static_cast<MRVLIPEngineAction*>(&actions.exposure),
                                  static_cast<MRVLIPEngineAction*>(&actions.sharp),
                                  static_cast<MRVLIPEngineAction*>(&actions.scale)}) {
        last = last != nullptr ? a->registerEngine_Manager(last, &job) : nullptr;
    }
    unsigned long written = 0;
    if (last != nullptr) {
        last =
            kel::KEL_WriteMemory(job).engine(last, out.data(), out.size(), &written, {}, nullptr);
    }
    while (last != nullptr && last->execute()) {
    }
    job.clear();
    return written;
}

void rate(benchmark::State& state, const Page& page) {
    // The rate counts input pixels, 8.69984 million for the full page. The flag makes the library
    // multiply this per-page figure by the iterations before dividing by the time.
    state.counters["Mpix/s"] = benchmark::Counter(double(page.width) * page.height / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void actions(benchmark::State& state) {
    const Page& page = a4();
    Bytes out(std::size_t{page.outWidth} * page.outHeight * 3);
    for (auto _ : state) {
        if (runChain(page, out) != out.size()) state.SkipWithError("page not processed whole");
    }
    rate(state, page);
    // The peak is shared state, so it is zeroed before each of the two untimed runs. The second
    // page has the same width and half the height: a chain that keeps a few rows shows nearly the
    // same peak, while one that holds the page shows about half.
    bench::Held::peak = 0;
    runChain(page, out);
    state.counters["peak_MiB"] = double(bench::Held::peak) / (1 << 20);
    const Page half = makePage(page.width, page.height / 2);
    Bytes halfOut(std::size_t{half.outWidth} * half.outHeight * 3);
    bench::Held::peak = 0;
    runChain(half, halfOut);
    state.counters["peak_half_MiB"] = double(bench::Held::peak) / (1 << 20);
}

void opencv(benchmark::State& state) {
    // Holds OpenCV to one thread, so that both sides of the ratio are single-threaded.
    cv::setNumThreads(1);
    const Page& page = a4();
    const cv::Mat src(static_cast<int>(page.height), static_cast<int>(page.width), CV_8UC3,
                      const_cast<std::uint8_t*>(page.pixels.data()));
    const std::vector<std::uint8_t> t = exposureTable();
    cv::Mat lut(1, 256, CV_8UC3);
    // OpenCV keeps Cr before Cb, so the third run of the table goes to channel 1 and the second to
    // channel 2. The two are equal now, but a table with different chroma curves needs this swap.
    for (int i = 0; i < 256; ++i) lut.at<cv::Vec3b>(0, i) = {t[i], t[512 + i], t[256 + i]};
    const cv::Mat kernel(5, 5, CV_64F, const_cast<double*>(sharpen5x5().data()));
    // Outside the loop, so later passes reuse the buffers and only the first pays for their
    // allocation.
    cv::Mat ycc, mapped, rgb, sharp, out;
    for (auto _ : state) {
        cv::cvtColor(src, ycc, cv::COLOR_RGB2YCrCb);
        cv::LUT(ycc, lut, mapped);
        cv::cvtColor(mapped, rgb, cv::COLOR_YCrCb2RGB);
        // The anchor (-1, -1) means the kernel's centre, which matches the centre (2, 2) set on
        // the sharpen action.
        cv::filter2D(rgb, sharp, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::resize(sharp, out,
                   cv::Size(static_cast<int>(page.outWidth), static_cast<int>(page.outHeight)), 0,
                   0, cv::INTER_CUBIC);
        benchmark::DoNotOptimize(out.data);
    }
    rate(state, page);
}

class RatioReporter : public bench::TimeReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The names must be the ones registered in main, as the times are looked up by them.
        std::printf("\nactions / OpenCV: %.3f (goal <= 1.5)\n",
                    ratio(time("action_chain/actions"), time("action_chain/opencv")));
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Made before any timing starts.
    a4();
    benchmark::RegisterBenchmark("action_chain/actions", actions)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("action_chain/opencv", opencv)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
